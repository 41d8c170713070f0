// SPDX-License-Identifier: GPL-3.0-or-later
#include "wind/WindStatistics.h"

#include "wind/Beaufort.h"
#include "wind/Calm.h"
#include "wind/WindSummary.h"

#include <algorithm>
#include <cmath>

namespace {

qint64 SecondOf(qint64 ms) {
    // Floor division, so times before 1970 still fall in the right second.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// The circular standard deviation, in degrees, of directions whose mean vector is `length`
// long (1: all the same; near 0: from everywhere, capped at 180).
double SpreadDegrees(double length) {
    const double r = std::clamp(length, 1e-9, 1.0);
    return std::min(180.0, std::sqrt(-2.0 * std::log(r)) * 180.0 / M_PI);
}

} // namespace

void WindStatistics::Add(qint64 timeMs, double speedMps, std::optional<int> directionDegrees) {
    if (!(speedMps >= 0.0) || speedMps > 1000.0) // NaN, negative or absurd: not wind
        return;
    const qint64 second = SecondOf(timeMs);
    if (pNewest && second < *pNewest - 1)
        Clear();
    const size_t slot =
        static_cast<size_t>(((second % qint64(pRing.size())) + pRing.size()) % pRing.size());
    if (!pUsed[slot] || pRing[slot].t != second) {
        pRing[slot] = WindSecond{};
        pRing[slot].t = second;
        pUsed[slot] = true;
    }
    pRing[slot].Add(speedMps, directionDegrees);
    if (!pNewest || second > *pNewest)
        pNewest = second;
}

WindFigures WindStatistics::Figures(qint64 nowMs) const {
    WindFigures f;
    const qint64 now = SecondOf(nowMs);
    // The seconds both windows reach (the longest and the two its first gust window reaches
    // back to), found in the ring once, in one walk round it.
    constexpr qint64 kReach = Span + 2;
    const qint64 first = now - (kReach - 1);
    std::array<const WindSecond*, kReach> seconds{};
    size_t slot =
        static_cast<size_t>(((first % qint64(pRing.size())) + pRing.size()) % pRing.size());
    for (qint64 i = 0; i < kReach; ++i) {
        if (pUsed[slot] && pRing[slot].t == first + i)
            seconds[size_t(i)] = &pRing[slot];
        if (++slot == pRing.size())
            slot = 0;
    }
    const auto lookup = [&seconds, first](qint64 t) { return seconds[size_t(t - first)]; };
    const WindSummary s2 = WindSummary::Of(now - 119, now, lookup);
    const WindSummary s10 = WindSummary::Of(now - (Span - 1), now, lookup);
    f.mean2 = s2.mean;
    f.mean10 = s10.mean;
    f.gust = s10.gust;
    f.lull = s10.lull;
    f.gustAt = s10.gustAt;
    f.lullAt = s10.lullAt;
    // The window ending at this second, counted as the gust's windows are; while this second
    // has yet to bring its reading (a board slower than one line a second), the one before.
    f.mean3 = WindSummary::Of(now, now, lookup).gust;
    if (!f.mean3)
        f.mean3 = WindSummary::Of(now - 1, now - 1, lookup).gust;
    f.readings10 = s10.readings;
    f.coverage10 = double(s10.secondsWithReadings) / Span;
    f.calm = f.mean2 && *f.mean2 < wind::CalmBelowMps;
    if (!f.calm && f.mean2) {
        f.direction = s10.direction;
        f.steadiness = s10.steadiness;
        if (f.steadiness)
            f.directionSpread = SpreadDegrees(*f.steadiness);
        f.gustDirection = s10.gustDirection;
        f.lullDirection = s10.lullDirection;
    }
    if (f.gust && f.mean10 && *f.mean10 >= wind::CalmBelowMps)
        f.gustFactor = *f.gust / *f.mean10;
    if (f.mean10) {
        f.beaufort = Beaufort::Force(*f.mean10);
        f.beaufortName = Beaufort::Name(*f.beaufort);
    }
    return f;
}

void WindStatistics::Clear() {
    pUsed.fill(false);
    pNewest.reset();
}
