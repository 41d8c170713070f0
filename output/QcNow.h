// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "output/StationReading.h"
#include "wind/Quality.h"
#include "wind/WindStatistics.h"

// Two verdicts as one: each flag the worse of the two ("not evaluated" over a plain pass, so a
// calm's direction stays unjudged), and the reasons of both.
inline wind::QcVerdict QcMerged(const wind::QcVerdict& a, const wind::QcVerdict& b) {
    const auto flag = [](wind::QcFlag x, wind::QcFlag y) {
        const wind::QcFlag worse = wind::QcWorse(x, y);
        const bool unjudged = x == wind::QcFlag::NotEvaluated || y == wind::QcFlag::NotEvaluated;
        return worse == wind::QcFlag::Pass && unjudged ? wind::QcFlag::NotEvaluated : worse;
    };
    wind::QcVerdict out;
    out.speed = flag(a.speed, b.speed);
    out.direction = flag(a.direction, b.direction);
    out.reasons = quint16(a.reasons | b.reasons);
    return out;
}

// The verdict the outputs show as the station's "now": the newest reading's (a reading out of
// range fails at once) with that of the newest second the check judged (a spike or a step is
// known only once the following second came).
inline wind::QcVerdict QcNow(const StationReading& reading, const WindFigures& figures) {
    return QcMerged(reading.qc, figures.qc);
}
