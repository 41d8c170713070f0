// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/StationName.h"

#include "prefs/Settings.h"

namespace settings {

QString StationNameOr(const QString& name, const QString& stationId) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Ventaro ") + stationId : trimmed;
}

QString StationNameShown() {
    return StationNameOr(StationName.Text(), StationID.Text());
}

} // namespace settings
