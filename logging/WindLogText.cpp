#include "logging/WindLogText.h"

#include "platform/TextNumbers.h"

#include <algorithm>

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

qint32 PeriodMs(const QString& intervalText) {
    // RoundToInt32 saturates, so an absurd interval gives the longest period a timer takes
    // instead of wrapping round to a negative or tiny one.
    const qint32 ms = platform::RoundToInt32(platform::Val(intervalText) * 60000.0);
    return std::max<qint32>(ms, 1000);
}

} // namespace WindLogText
