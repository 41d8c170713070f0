// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/StationAviation.h"

#include "prefs/Settings.h"

namespace {

qint64 SecondOf(qint64 ms) {
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

} // namespace

void StationAviation::ApplySettings() {
    AviationReport s;
    s.enabled = settings::AviationEnabled.Boolean();
    s.unit = settings::AviationUnit.Text().trimmed().compare(QLatin1String("MPS"),
                                                             Qt::CaseInsensitive) == 0
                 ? wind::GroupUnit::MetresPerSecond
                 : wind::GroupUnit::Knots;
    const double variation = settings::AviationVariation.Double();
    s.magneticVariation = variation >= -180.0 && variation <= 180.0 ? variation : 0.0;
    s.runways = wind::RunwaysFromText(settings::AviationRunways.Text(), s.unit, &s.runwayErrors);
    s.runwayWarnings = wind::RunwayWarnings(s.runways, s.magneticVariation);
    pSettings = s;
    ++pVersion;
}

void StationAviation::TakeSecond(const WindSecond& second) {
    pWind.Add(second);
    ++pVersion;
}

AviationReport StationAviation::Report(qint64 nowMs) const {
    const qint64 now = SecondOf(nowMs);
    if (now == pCachedAt && pVersion == pCachedVersion)
        return pCached;
    AviationReport r = pSettings;
    r.at = now;
    r.metar = pWind.Group(now, wind::GroupForm::Metar, r.unit);
    r.local = pWind.Group(now, wind::GroupForm::Local, r.unit);
    r.ends = wind::RunwayWinds(r.runways, r.local, r.magneticVariation);
    pCached = r;
    pCachedAt = now;
    pCachedVersion = pVersion;
    return r;
}
