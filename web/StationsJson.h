// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "follow/StationsBoard.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace web {

// /api/v1/stations: each station of the list as a tile (speeds in m/s), its last hour, and the
// tile server for a map (null: none).
QJsonObject StationsJson(const QList<StationTile>& tiles, const QString& tileServer);
// The origin ("https://tiles.example.org") of a tile server's address template, for the
// page's content policy; empty when it is not an http(s) address.
QByteArray TileOrigin(const QString& tileServer);

} // namespace web
