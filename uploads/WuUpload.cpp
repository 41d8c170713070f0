// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/WuUpload.h"

#include <QDateTime>
#include <QUrlQuery>

namespace {

void AddSpeed(QUrlQuery& q, QStringList& values, const char* name, const std::optional<double>& mps,
              const QString& what) {
    if (!mps)
        return;
    const QString v = UploadNetwork::Speed(*mps, "MPH", 1);
    q.addQueryItem(QLatin1String(name), v);
    values << QStringLiteral("%1 %2 mph (%3)").arg(QLatin1String(name), v, what);
}

void AddDirection(QUrlQuery& q, QStringList& values, const char* name,
                  const std::optional<double>& degrees) {
    if (!degrees) {
        values << QStringLiteral("%1 left out (calm)").arg(QLatin1String(name));
        return;
    }
    q.addQueryItem(QLatin1String(name), UploadNetwork::Degrees(*degrees));
    values << QStringLiteral("%1 %2°").arg(QLatin1String(name), UploadNetwork::Degrees(*degrees));
}

} // namespace

std::optional<UploadRequest> WuUpload::Build(const UploadWind& wind, qint64 end, int interval,
                                             const UploadSettings& s, bool mask) const {
    const WindSpan now = wind.Span(end - interval + 1, end);
    if (now.Empty())
        return std::nullopt;
    const WindSpan two = wind.Span(end - 119, end);
    const WindSpan ten = wind.Span(end - 599, end);
    UploadRequest r;
    r.measured = now.newest;
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), QStringLiteral("updateraw"));
    q.addQueryItem(QStringLiteral("ID"), s.station.trimmed());
    q.addQueryItem(QStringLiteral("PASSWORD"), mask ? Masked() : s.password);
    q.addQueryItem(QStringLiteral("dateutc"), QDateTime::fromSecsSinceEpoch(r.measured, Qt::UTC)
                                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const QString over = QStringLiteral("mean of %1 s").arg(interval);
    AddDirection(q, r.values, "winddir", now.direction);
    AddSpeed(q, r.values, "windspeedmph", now.mean, over);
    AddSpeed(q, r.values, "windgustmph", now.gust,
             QStringLiteral("highest 3-s mean of %1 s").arg(interval));
    if (now.gust)
        AddDirection(q, r.values, "windgustdir", now.gustDirection);
    AddSpeed(q, r.values, "windspdmph_avg2m", two.mean, QStringLiteral("mean of 2 min"));
    AddDirection(q, r.values, "winddir_avg2m", two.direction);
    AddSpeed(q, r.values, "windgustmph_10m", ten.gust,
             QStringLiteral("highest 3-s mean of 10 min"));
    if (ten.gust)
        AddDirection(q, r.values, "windgustdir_10m", ten.gustDirection);
    q.addQueryItem(QStringLiteral("softwaretype"), SoftwareType());
    r.url = QUrl(Url(s));
    r.url.setQuery(q);
    return r;
}

UploadResult WuUpload::Judge(int status, const QByteArray& body) const {
    UploadResult r = UploadNetwork::Judge(status, body);
    if (r.outcome != UploadOutcome::Sent)
        return r;
    const QByteArray lower = body.trimmed().toLower();
    if (lower.startsWith("success"))
        return r;
    if (lower.contains("password") || lower.contains("unauthori") || lower.contains("key"))
        r.outcome = UploadOutcome::BadPassword;
    else {
        r.outcome = UploadOutcome::Refused;
        r.detail = Words(body);
    }
    return r;
}
