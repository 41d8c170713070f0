// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/CwopUpload.h"

#include "platform/Version.h"

#include <QDateTime>

#include <cmath>

namespace {

QString Position(double degrees, int width, char positive, char negative) {
    const char hemisphere = degrees < 0 ? negative : positive;
    const qint64 hundredths = std::llround(std::fabs(degrees) * 6000.0); // of a minute
    const qint64 whole = hundredths / 6000;
    const qint64 rest = hundredths % 6000;
    return QStringLiteral("%1%2.%3%4")
        .arg(whole, width, 10, QLatin1Char('0'))
        .arg(rest / 100, 2, 10, QLatin1Char('0'))
        .arg(rest % 100, 2, 10, QLatin1Char('0'))
        .arg(QLatin1Char(hemisphere));
}

QString Field(const std::optional<double>& mps) {
    if (!mps)
        return QStringLiteral("...");
    const int mph = std::min(999, UploadNetwork::Speed(*mps, wind::Mph(), 0).toInt());
    return QStringLiteral("%1").arg(mph, 3, 10, QLatin1Char('0'));
}

} // namespace

QString CwopUpload::Latitude(double degrees) {
    return Position(degrees, 2, 'N', 'S');
}

QString CwopUpload::Longitude(double degrees) {
    return Position(degrees, 3, 'E', 'W');
}

std::optional<UploadRequest> CwopUpload::Build(const UploadWind& wind, qint64 end, int interval,
                                               const UploadSettings& s, bool mask) const {
    Q_UNUSED(interval)
    Q_UNUSED(mask) // APRS-IS weather stations log in with passcode -1: there is no secret
    const WindSpan minute = wind.Span(end - 59, end);
    const WindSpan five = wind.Span(end - 299, end);
    if (minute.Empty() || !s.havePosition)
        return std::nullopt;
    UploadRequest r;
    r.measured = minute.newest;
    const QString url = Url(s);
    const int colon = url.lastIndexOf(QLatin1Char(':'));
    r.host = colon > 0 ? url.left(colon) : url;
    r.port = colon > 0 ? quint16(url.mid(colon + 1).toUInt()) : quint16(14580);
    if (r.port == 0)
        r.port = 14580;
    const QString call = s.station.trimmed().toUpper();
    r.login = QStringLiteral("user %1 pass -1 vers Ventaro %2\r\n")
                  .arg(call, platform::version::ShortVersion())
                  .toLatin1();
    // APRS weather has a calm as direction 0 with speed 0: a report with "..." for the
    // direction and neither temperature is not read as weather at all.
    const QString speed = Field(minute.mean);
    const QString direction =
        minute.direction
            ? QStringLiteral("%1").arg(Degrees(*minute.direction).toInt(), 3, 10, QLatin1Char('0'))
        : speed == QLatin1String("000") ? QStringLiteral("000")
                                        : QStringLiteral("...");
    const QString time =
        QDateTime::fromSecsSinceEpoch(r.measured, Qt::UTC).toString(QStringLiteral("ddHHmm"));
    r.packet = QStringLiteral("%1>APRS,TCPIP*:/%2z%3/%4_%5/%6g%7t...\r\n")
                   .arg(call, time, Latitude(s.latitude), Longitude(s.longitude), direction, speed,
                        Field(five.gust))
                   .toLatin1();
    r.values << QStringLiteral("direction %1° (vector mean of 1 min)").arg(direction)
             << QStringLiteral("speed %1 mph (mean of 1 min)").arg(speed)
             << QStringLiteral("gust %1 mph (highest 3-s mean of 5 min)").arg(Field(five.gust))
             << QStringLiteral("temperature ... (none)");
    return r;
}
