// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/AviationReport.h"
#include "wind/MetarWind.h"

// The station's aviation wind: fed every judged second, it gives the report (wind group and
// runway components) that the page, the API, MQTT, the alerts and the Runways panel show,
// worked out at most once per second however many ask.
class StationAviation {
public:
    // Reads the runways, the magnetic variation and the unit from the settings.
    void ApplySettings();
    void TakeSecond(const WindSecond& second);
    AviationReport Report(qint64 nowMs) const;

private:
    wind::MetarWind pWind;
    AviationReport pSettings; // the report's settings part
    mutable AviationReport pCached;
    mutable qint64 pCachedAt = -1;
    mutable quint64 pCachedVersion = 0;
    quint64 pVersion = 1; // raised by every second and settings change
};
