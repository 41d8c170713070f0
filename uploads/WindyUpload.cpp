// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/WindyUpload.h"

#include <QUrlQuery>

std::optional<UploadRequest> WindyUpload::Build(const UploadWind& wind, qint64 end, int interval,
                                                const UploadSettings& s, bool mask) const {
    const WindSpan span = wind.Span(end - interval + 1, end);
    if (span.Empty())
        return std::nullopt;
    UploadRequest r;
    r.measured = span.newest;
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("id"), s.station.trimmed());
    q.addQueryItem(QStringLiteral("ts"), QString::number(r.measured));
    const QString mean = Speed(*span.mean, "M/S", 1);
    q.addQueryItem(QStringLiteral("wind"), mean);
    r.values << QStringLiteral("wind %1 m/s (mean of %2 s)").arg(mean).arg(interval);
    if (span.gust) {
        const QString gust = Speed(*span.gust, "M/S", 1);
        q.addQueryItem(QStringLiteral("gust"), gust);
        r.values
            << QStringLiteral("gust %1 m/s (highest 3-s mean of %2 s)").arg(gust).arg(interval);
    }
    if (span.direction) {
        q.addQueryItem(QStringLiteral("winddir"), Degrees(*span.direction));
        r.values << QStringLiteral("winddir %1° (vector mean)").arg(Degrees(*span.direction));
    } else {
        r.values << QStringLiteral("winddir left out (calm)");
    }
    q.addQueryItem(QStringLiteral("softwaretype"), SoftwareType());
    r.url = QUrl(Url(s));
    r.url.setQuery(q);
    r.headers.append({"Authorization", "Bearer " + (mask ? Masked() : s.password).toUtf8()});
    return r;
}

UploadResult WindyUpload::Judge(int status, const QByteArray& body) const {
    if (body.contains("too soon")) {
        UploadResult r;
        r.status = status;
        r.outcome = UploadOutcome::TooSoon;
        return r;
    }
    return UploadNetwork::Judge(status, body);
}
