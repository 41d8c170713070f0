// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/WebQuery.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace web {
namespace {

// Plain numbers are bounded before any arithmetic: nothing a query says can overflow.
constexpr qint64 MaxMagnitude = 100000000000LL; // about year 5138 in seconds

std::optional<qint64> ParseCount(const QString& text) {
    if (text.isEmpty() || text.size() > 12)
        return std::nullopt;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value > MaxMagnitude)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<qint64> ParseTime(const QString& raw, qint64 nowSeconds) {
    const QString text = raw.trimmed();
    if (text.isEmpty() || text.size() > 40)
        return std::nullopt;
    if (text == QLatin1String("now"))
        return nowSeconds;
    if (text.startsWith(QLatin1Char('-'))) {
        static const QRegularExpression relative(QStringLiteral("^-(\\d{1,9})([smhdy]?)$"));
        const QRegularExpressionMatch match = relative.match(text);
        if (!match.hasMatch())
            return std::nullopt;
        const qint64 count = match.captured(1).toLongLong();
        const QString unit = match.captured(2);
        qint64 seconds = 1;
        if (unit == QLatin1String("m"))
            seconds = 60;
        else if (unit == QLatin1String("h"))
            seconds = 3600;
        else if (unit == QLatin1String("d"))
            seconds = 24 * 3600;
        else if (unit == QLatin1String("y"))
            seconds = 365 * 24 * 3600;
        if (count > MaxMagnitude / seconds)
            return std::nullopt;
        return nowSeconds - count * seconds;
    }
    if (const auto number = ParseCount(text))
        return number;
    // ISO 8601: a date, or a date and time; no zone means UTC.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeZone(QTimeZone::utc());
    const qint64 seconds = time.toSecsSinceEpoch();
    if (seconds < -MaxMagnitude || seconds > MaxMagnitude)
        return std::nullopt;
    return seconds;
}

qint64 ChooseStep(qint64 span) {
    static const qint64 steps[] = {1,     2,     5,     10,    15,     30,     60,
                                   120,   300,   600,   900,   1800,   3600,   7200,
                                   10800, 21600, 43200, 86400, 172800, 604800, 2592000};
    const qint64 wanted = (span + DefaultPoints - 1) / DefaultPoints;
    for (const qint64 step : steps)
        if (step >= wanted)
            return step;
    return steps[sizeof(steps) / sizeof(steps[0]) - 1];
}

RangeRequest ParseRange(const QUrlQuery& query, qint64 nowSeconds, qint64 defaultSpan) {
    RangeRequest request;
    const auto value = [&query](const char* name) {
        return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    };
    const bool hasFrom = query.hasQueryItem(QStringLiteral("from"));
    const bool hasTo = query.hasQueryItem(QStringLiteral("to"));
    std::optional<qint64> to = hasTo ? ParseTime(value("to"), nowSeconds) : nowSeconds;
    if (!to) {
        request.error = QStringLiteral("\"to\" is not a time (seconds since 1970, ISO 8601, "
                                       "or relative such as -24h).");
        return request;
    }
    std::optional<qint64> from =
        hasFrom ? ParseTime(value("from"), nowSeconds) : std::optional<qint64>(*to - defaultSpan);
    if (!from) {
        request.error = QStringLiteral("\"from\" is not a time (seconds since 1970, ISO 8601, "
                                       "or relative such as -24h).");
        return request;
    }
    if (*from >= *to) {
        request.error = QStringLiteral("\"from\" must come before \"to\".");
        return request;
    }
    const qint64 span = *to - *from;
    if (span > MaxSpanSeconds) {
        request.error = QStringLiteral("The range is longer than 20 years.");
        return request;
    }
    request.from = *from;
    request.to = *to;

    if (query.hasQueryItem(QStringLiteral("step"))) {
        const auto step = ParseCount(value("step"));
        if (!step || *step < 1) {
            request.error =
                QStringLiteral("\"step\" must be a whole number of seconds, 1 or more.");
            return request;
        }
        if (span / *step > MaxPoints) {
            request.error = QStringLiteral("Too many points: at most %1 per request; choose a "
                                           "larger step or a shorter range.")
                                .arg(MaxPoints);
            return request;
        }
        request.step = *step;
    } else {
        request.step = ChooseStep(span);
    }

    if (query.hasQueryItem(QStringLiteral("format"))) {
        const QString format = value("format");
        if (format == QLatin1String("csv"))
            request.csv = true;
        else if (format != QLatin1String("json")) {
            request.error = QStringLiteral("\"format\" is json or csv.");
            return request;
        }
    }
    return request;
}

} // namespace web
