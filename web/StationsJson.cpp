// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/StationsJson.h"

#include <QJsonArray>
#include <QUrl>

#include <cmath>

namespace web {

namespace {

// Rounds to `decimals` places: 3.14159 with 2 gives round(314.159) / 100 = 3.14. An empty value
// becomes JSON null rather than 0.
QJsonValue Optional(const std::optional<double>& value, int decimals = 2) {
    if (!value)
        return QJsonValue(QJsonValue::Null);
    const double scale = std::pow(10.0, decimals);
    return std::round(*value * scale) / scale;
}

} // namespace

QByteArray TileOrigin(const QString& tileServer) {
    const QUrl url(tileServer.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return {};
    return url
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                  QUrl::RemoveUserInfo)
        .toString()
        .toLatin1();
}

QJsonObject StationsJson(const QList<StationTile>& tiles, const QString& tileServer) {
    QJsonArray stations;
    for (const StationTile& t : tiles) {
        QJsonArray hour;
        for (const auto& [time, mean] : t.hour)
            hour.append(QJsonArray{double(time), std::round(mean * 100) / 100});
        stations.append(
            QJsonObject{{QStringLiteral("address"), t.address},
                        {QStringLiteral("reachable"), t.reachable},
                        {QStringLiteral("problem"), t.problem},
                        {QStringLiteral("name"), t.name},
                        {QStringLiteral("connection"), t.connection},
                        {QStringLiteral("mean_mps"), Optional(t.mean)},
                        {QStringLiteral("gust_mps"), Optional(t.gust)},
                        {QStringLiteral("direction_degrees"),
                         t.direction ? QJsonValue(*t.direction) : QJsonValue(QJsonValue::Null)},
                        {QStringLiteral("age_seconds"), Optional(t.ageSeconds, 1)},
                        {QStringLiteral("quality"), t.quality},
                        {QStringLiteral("stale"), t.stale},
                        {QStringLiteral("latitude"), Optional(t.latitude, 6)},
                        {QStringLiteral("longitude"), Optional(t.longitude, 6)},
                        {QStringLiteral("hour"), hour}});
    }
    // TileOrigin() only decides whether the server is usable. The value sent is the whole trimmed
    // template, not just its origin.
    return QJsonObject{{QStringLiteral("stations"), stations},
                       {QStringLiteral("tile_server"), TileOrigin(tileServer).isEmpty()
                                                           ? QJsonValue(QJsonValue::Null)
                                                           : QJsonValue(tileServer.trimmed())}};
}

} // namespace web
