// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/WowUpload.h"

#include <QDateTime>
#include <QUrlQuery>

std::optional<UploadRequest> WowUpload::Build(const UploadWind& wind, qint64 end, int interval,
                                              const UploadSettings& s, bool mask) const {
    const WindSpan span = wind.Span(end - interval + 1, end);
    const WindSpan ten = wind.Span(end - 599, end);
    if (span.Empty() || ten.Empty())
        return std::nullopt;
    UploadRequest r;
    r.measured = span.newest;
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("siteid"), s.station.trimmed());
    q.addQueryItem(QStringLiteral("siteAuthenticationKey"), mask ? Masked() : s.password);
    q.addQueryItem(QStringLiteral("dateutc"), QDateTime::fromSecsSinceEpoch(r.measured, Qt::UTC)
                                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    q.addQueryItem(QStringLiteral("softwaretype"), SoftwareType());
    if (ten.direction) {
        q.addQueryItem(QStringLiteral("winddir"), Degrees(*ten.direction));
        r.values
            << QStringLiteral("winddir %1° (vector mean of 10 min)").arg(Degrees(*ten.direction));
    } else {
        r.values << QStringLiteral("winddir left out (calm)");
    }
    const QString speed = Speed(*ten.mean, "MPH", 1);
    q.addQueryItem(QStringLiteral("windspeedmph"), speed);
    r.values << QStringLiteral("windspeedmph %1 mph (mean of 10 min)").arg(speed);
    if (span.gust) {
        const QString gust = Speed(*span.gust, "MPH", 1);
        q.addQueryItem(QStringLiteral("windgustmph"), gust);
        r.values << QStringLiteral("windgustmph %1 mph (highest 3-s mean of %2 s)")
                        .arg(gust)
                        .arg(interval);
        if (span.gustDirection) {
            q.addQueryItem(QStringLiteral("windgustdir"), Degrees(*span.gustDirection));
            r.values << QStringLiteral("windgustdir %1°").arg(Degrees(*span.gustDirection));
        }
    }
    r.url = QUrl(Url(s));
    r.url.setQuery(q);
    return r;
}
