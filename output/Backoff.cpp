// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/Backoff.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

qint64 GlobalRandom(qint64 below) {
    return below > 0 ? qint64(QRandomGenerator::global()->bounded(quint64(below))) : 0;
}

} // namespace

Backoff::Backoff(Policy policy, Random random)
    : pPolicy(policy), pRandom(random ? std::move(random) : Random(GlobalRandom)) {
    pPolicy.firstMs = std::max<qint64>(pPolicy.firstMs, 1);
    pPolicy.capMs = std::max(pPolicy.capMs, pPolicy.firstMs);
    pPolicy.jitter = std::clamp(pPolicy.jitter, 0.0, 1.0);
}

qint64 Backoff::DelayAfter(const Policy& policy, int streak) {
    if (streak <= 0)
        return 0;
    qint64 delay = policy.firstMs;
    // Doubling stops at the cap, so no shift can overflow however long the streak.
    for (int i = 1; i < streak && delay < policy.capMs; ++i)
        delay *= 2;
    return std::min(delay, policy.capMs);
}

qint64 Backoff::Failed(qint64 tooSoonMs) {
    if (pStreak < 1000000)
        ++pStreak;
    const qint64 delay = DelayAfter(pPolicy, pStreak);
    const qint64 spread = qint64(double(delay) * pPolicy.jitter);
    const qint64 jittered = delay + (spread > 0 ? pRandom(spread + 1) : 0);
    return std::max(jittered, tooSoonMs);
}
