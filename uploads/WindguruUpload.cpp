// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/WindguruUpload.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrlQuery>

std::optional<UploadRequest> WindguruUpload::Build(const UploadWind& wind, qint64 end, int interval,
                                                   const UploadSettings& s, bool mask) const {
    const WindSpan span = wind.Span(end - interval + 1, end);
    if (span.Empty())
        return std::nullopt;
    UploadRequest r;
    r.measured = span.newest;
    QString salt = nextSalt;
    nextSalt.clear();
    if (salt.isEmpty())
        salt = QString::number(QRandomGenerator::global()->generate64(), 16);
    const QString uid = s.station.trimmed();
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash((salt + uid + s.password).toUtf8(), QCryptographicHash::Md5)
            .toHex());
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("uid"), uid);
    q.addQueryItem(QStringLiteral("salt"), salt);
    q.addQueryItem(QStringLiteral("hash"), mask ? Masked() : hash);
    q.addQueryItem(QStringLiteral("unixtime"), QString::number(r.measured));
    q.addQueryItem(QStringLiteral("interval"), QString::number(interval));
    const QString avg = Speed(*span.mean, "Knots", 1);
    q.addQueryItem(QStringLiteral("wind_avg"), avg);
    r.values << QStringLiteral("wind_avg %1 kn (mean of %2 s)").arg(avg).arg(interval);
    if (span.gust) {
        const QString max = Speed(*span.gust, "Knots", 1);
        q.addQueryItem(QStringLiteral("wind_max"), max);
        r.values << QStringLiteral("wind_max %1 kn (highest 3-s mean)").arg(max);
    }
    if (span.lull) {
        const QString min = Speed(*span.lull, "Knots", 1);
        q.addQueryItem(QStringLiteral("wind_min"), min);
        r.values << QStringLiteral("wind_min %1 kn (lowest 3-s mean)").arg(min);
    }
    // Windguru asks for only the values a station has: no direction in a calm.
    if (span.direction) {
        q.addQueryItem(QStringLiteral("wind_direction"), Degrees(*span.direction));
        r.values
            << QStringLiteral("wind_direction %1° (vector mean)").arg(Degrees(*span.direction));
    } else {
        r.values << QStringLiteral("wind_direction left out (calm)");
    }
    r.url = QUrl(Url(s));
    r.url.setQuery(q);
    return r;
}

UploadResult WindguruUpload::Judge(int status, const QByteArray& body) const {
    UploadResult r = UploadNetwork::Judge(status, body);
    if (r.outcome != UploadOutcome::Sent)
        return r;
    const QByteArray text = body.trimmed();
    if (text.startsWith("OK"))
        return r;
    const QByteArray lower = text.toLower();
    if (lower.contains("hash") || lower.contains("password") || lower.contains("auth"))
        r.outcome = UploadOutcome::BadPassword;
    else {
        r.outcome = UploadOutcome::Refused;
        r.detail = Words(body);
    }
    return r;
}
