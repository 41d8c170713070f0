// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

namespace settings {

// The station's name for people (Home Assistant's device, the web page and API): `name`
// trimmed, or "Ventaro <station id>" when it is empty.
QString StationNameOr(const QString& name, const QString& stationId);
// The same from the stored "StationName:" and "StationID:".
QString StationNameShown();

} // namespace settings
