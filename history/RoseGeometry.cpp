// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/RoseGeometry.h"

#include "history/TimeAxis.h"

namespace RoseGeometry {

RoseLayout Layout(const WindRoseBins& bins, double radius, double calmRadius) {
    RoseLayout layout;
    layout.calmRadius = calmRadius;
    layout.calmPercent = bins.Percent(bins.Calms());
    double highest = 0.0;
    for (int s = 0; s < WindRoseBins::Sectors; ++s)
        highest = std::max(highest, bins.Percent(bins.SectorTotal(s)));
    const ValueScale scale = ValueScale::For(highest > 0.0 ? highest : 5.0, 4);
    layout.scalePercent = scale.top;
    const double length = radius - calmRadius;
    const auto r = [&](double percent) { return calmRadius + length * percent / scale.top; };
    for (double p = scale.step; p <= scale.top + 1e-9; p += scale.step)
        layout.rings.append(RoseRing{r(p), p});
    const double width = 360.0 / WindRoseBins::Sectors;
    for (int s = 0; s < WindRoseBins::Sectors; ++s) {
        double cumulative = 0.0;
        for (int k = 0; k < bins.Classes(); ++k) {
            const long long count = bins.Count(s, k);
            if (count == 0)
                continue;
            RoseWedge w;
            w.sector = s;
            w.klass = k;
            w.startDegrees = s * width - width / 2.0 + WedgeGapDegrees / 2.0;
            if (w.startDegrees < 0.0)
                w.startDegrees += 360.0;
            w.spanDegrees = width - WedgeGapDegrees;
            w.inner = r(cumulative);
            cumulative += bins.Percent(count);
            w.outer = r(cumulative);
            layout.wedges.append(w);
        }
    }
    // The ring labels go in the quietest gap between two sectors, looking first towards the
    // north-east (where a reader looks for a scale) and then round the compass.
    long long quietest = -1;
    for (int i = 0; i < WindRoseBins::Sectors; ++i) {
        const int s = (2 + i) % WindRoseBins::Sectors; // the gap after sector s
        const long long reach =
            std::max(bins.SectorTotal(s), bins.SectorTotal((s + 1) % WindRoseBins::Sectors));
        if (quietest < 0 || reach < quietest) {
            quietest = reach;
            layout.labelDegrees = s * width + width / 2.0;
        }
    }
    return layout;
}

} // namespace RoseGeometry
