// SPDX-License-Identifier: GPL-3.0-or-later
#include "follow/FollowedSeconds.h"

#include "output/QcNow.h"

#include <algorithm>

namespace {

// Floors milliseconds to whole seconds, also before 1970: -1 ms gives (-1 - 999) / 1000 = -1,
// where plain division would give 0; 1999 ms gives 1.
qint64 SecondOf(qint64 ms) {
    return ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
}

} // namespace

void FollowedSeconds::AddReading(qint64 ms, double mps, int direction,
                                 const wind::QcVerdict& verdict) {
    const qint64 t = SecondOf(ms);
    // A reading for a second already handed, or for one a replay gave whole, is dropped, so no
    // second goes out twice or behind a newer one.
    if (Handed(t) || (pReplayedUpTo && t <= *pReplayedUpTo))
        return;
    // Once MaxOpen seconds wait, a reading that would open a new second is dropped; readings for
    // seconds already waiting still count.
    if (pOpen.size() >= MaxOpen && !pOpen.count(t))
        return;
    WindSecond& second = pOpen[t];
    second.t = t;
    if (verdict.speed == wind::QcFlag::Fail && (verdict.reasons & wind::QcRange))
        ++second.failedReadings;
    else
        second.Add(mps, direction);
    // While the second holds just this one entry, good or refused, it takes the verdict as it
    // stands; after that each verdict is merged with what the second already holds.
    second.qc = second.n + second.failedReadings == 1 ? verdict : QcMerged(second.qc, verdict);
}

void FollowedSeconds::Judge(qint64 t, const wind::QcVerdict& verdict) {
    const auto found = pOpen.find(t);
    // Only a second still waiting takes the verdict; one already handed, or never opened, is left
    // as it is.
    if (found != pOpen.end())
        found->second.qc = verdict;
}

void FollowedSeconds::AddReplayed(const QVector<WindSecond>& seconds) {
    for (const WindSecond& s : seconds) {
        if (Handed(s.t))
            continue;
        // Stops at the first new second past MaxOpen, so the rest of the replay is dropped too,
        // not just that second.
        if (pOpen.size() >= MaxOpen && !pOpen.count(s.t))
            break;
        pOpen[s.t] = s;
        // value_or lets the first replayed second set the mark; after that the mark only moves
        // forward.
        pReplayedUpTo = std::max(pReplayedUpTo.value_or(s.t), s.t);
    }
}

QVector<WindSecond> FollowedSeconds::Take(qint64 nowMs) {
    // Example: nowMs 10500 gives second 10 and before = 7; seconds up to 7 go out, 8 to 10 keep
    // waiting for a final verdict.
    const qint64 before = SecondOf(nowMs) - HoldSeconds;
    QVector<WindSecond> out;
    // std::map keeps its keys ascending, so begin() is always the oldest second and the output is
    // oldest first.
    while (!pOpen.empty() && pOpen.begin()->first <= before) {
        out.append(pOpen.begin()->second);
        pLastHanded = pOpen.begin()->first;
        pOpen.erase(pOpen.begin());
    }
    return out;
}

QVector<WindSecond> FollowedSeconds::TakeAll() {
    QVector<WindSecond> out;
    for (const auto& [t, second] : pOpen) {
        out.append(second);
        // The map is walked in ascending order, so the newest second is the last one written here.
        pLastHanded = t;
    }
    pOpen.clear();
    return out;
}
