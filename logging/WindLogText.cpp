// SPDX-License-Identifier: GPL-3.0-or-later
#include "logging/WindLogText.h"

#include "platform/TextNumbers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace WindLogText {

QString LineEnding() {
    return QStringLiteral("\n");
}

QString DateTime(const QDateTime& when) {
    // A format string (not QLocale's short/long forms) keeps the file the same in every locale.
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString StartBanner(const QDateTime& when, const QString& units, const QString& intervalText,
                    const QString& methodName) {
    return QStringLiteral("***** Logging Started ") + DateTime(when) + QStringLiteral(" Units = ") +
           units + QStringLiteral("  Log Interval = ") + intervalText +
           QStringLiteral(" min.  Averaging Method = ") + methodName + QStringLiteral(" *****");
}

QString Header(const QString& sensorHeader) {
    return QStringLiteral("CurrentDateTime,") + sensorHeader +
           QStringLiteral(",DirectionText,DirectionDegrees");
}

QString DataLine(const QDateTime& when, const QString& logString, const QString& directionText,
                 qint32 degrees) {
    return DateTime(when) + QLatin1Char(',') + logString + QLatin1Char(',') + directionText +
           QLatin1Char(',') + QString::number(degrees);
}

QString StopBanner(const QDateTime& when) {
    return QStringLiteral("***** Logging Stopped ") + DateTime(when) + QStringLiteral(" *****");
}

namespace {

// The interval in minutes as the log uses it: the text read as a number (text that is no number
// reads as 0), except that a number too large for a double ("1e309", which reads as 0) counts
// as the infinity it overflows to, so it saturates like any other absurd interval.
double Minutes(const QString& intervalText) {
    const double minutes = platform::Val(intervalText);
    if (minutes != 0.0)
        return minutes;
    static const QRegularExpression overflow(
        QStringLiteral("^[ \\t]*([+-]?)[0-9]*\\.?[0-9]*[1-9][0-9]*\\.?[0-9]*[eE]\\+?[0-9]+"));
    const QRegularExpressionMatch match = overflow.match(intervalText);
    if (!match.hasMatch())
        return minutes;
    const double infinity = std::numeric_limits<double>::infinity();
    return match.captured(1) == QLatin1String("-") ? -infinity : infinity;
}

} // namespace

qint32 PeriodMs(const QString& intervalText) {
    // An absurd interval gives the longest period a timer takes instead of wrapping round to a
    // negative or tiny one.
    const double ms = Minutes(intervalText) * 60000.0;
    if (ms >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    return std::max<qint32>(platform::RoundToInt32(ms), 1000);
}

QString IntervalInUse(const QString& intervalText) {
    if (Minutes(intervalText) * 60000.0 < double(std::numeric_limits<qint32>::max()))
        return intervalText;
    // Beyond the longest period: the banner says the minutes the log really keeps.
    return QString::number(double(PeriodMs(intervalText)) / 60000.0, 'f', 3);
}

} // namespace WindLogText
