// SPDX-License-Identifier: GPL-3.0-or-later
#include "wind/WindStatistics.h"

#include "wind/Beaufort.h"
#include "wind/Calm.h"
#include "wind/WindSummary.h"

#include <QDateTime>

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

WindSecond& WindStatistics::SecondAt(qint64 second) {
    if (pNewest && second < *pNewest - 1)
        Clear();
    const size_t slot =
        static_cast<size_t>(((second % qint64(pRing.size())) + pRing.size()) % pRing.size());
    if (!pUsed[slot] || pRing[slot].t != second) {
        pRing[slot] = WindSecond{};
        pRing[slot].t = second;
        pUsed[slot] = true;
    }
    if (!pNewest || second > *pNewest)
        pNewest = second;
    return pRing[slot];
}

void WindStatistics::Add(qint64 timeMs, double speedMps, std::optional<int> directionDegrees,
                         const wind::QcVerdict& verdict) {
    if (!(speedMps >= 0.0) || speedMps > 1000.0) // NaN, negative or absurd: not wind
        return;
    WindSecond& second = SecondAt(SecondOf(timeMs));
    // The second's verdict so far: the worst of its readings'; its direction is not evaluated
    // only while every reading was calm.
    if (second.n == 0) {
        second.qc = verdict;
    } else if (verdict != second.qc) {
        second.qc.speed = wind::QcWorse(second.qc.speed, verdict.speed);
        second.qc.direction = wind::QcWorse(second.qc.direction, verdict.direction);
        second.qc.reasons |= verdict.reasons;
        if (second.qc.direction != wind::QcFlag::NotEvaluated)
            second.qc.reasons &= quint16(~wind::QcCalm);
    }
    second.Add(speedMps, directionDegrees);
}

void WindStatistics::AddFailed(qint64 timeMs) {
    ++SecondAt(SecondOf(timeMs)).failedReadings;
}

void WindStatistics::Judge(const WindSecond& second) {
    if (pNewest && second.t <= *pNewest && second.t > *pNewest - qint64(pRing.size())) {
        const size_t slot =
            static_cast<size_t>(((second.t % qint64(pRing.size())) + pRing.size()) % pRing.size());
        if (pUsed[slot] && pRing[slot].t == second.t) {
            pRing[slot].qc = second.qc;
            pRing[slot].failedReadings = second.failedReadings;
        }
    }
    if (second.Empty() && second.failedReadings == 0)
        return;
    const qint64 minute = second.t >= 0 ? second.t / 60 : -((-second.t + 59) / 60);
    MinuteTally& tally = pTally[size_t(((minute % TallyMinutes) + TallyMinutes) % TallyMinutes)];
    if (!tally.used || tally.minute != minute)
        tally = MinuteTally{minute, true, 0, 0};
    ++tally.seconds;
    if (second.Failed())
        ++tally.failed;
    if (!pTallyFirst || second.t < *pTallyFirst)
        pTallyFirst = second.t;
    pTallyLast = std::max(pTallyLast, second.t);
}

WindFigures WindStatistics::Figures(qint64 nowMs) const {
    WindFigures f;
    const qint64 now = SecondOf(nowMs);
    // The seconds both windows reach (the longest and the two its first gust window reaches
    // back to), found in the ring once, in one walk round it.
    constexpr qint64 kReach = Span + 2;
    const qint64 first = now - (kReach - 1);
    std::array<const WindSecond*, kReach> seconds{};
    const WindSecond* newestSecond = nullptr;
    size_t slot =
        static_cast<size_t>(((first % qint64(pRing.size())) + pRing.size()) % pRing.size());
    for (qint64 i = 0; i < kReach; ++i) {
        if (pUsed[slot] && pRing[slot].t == first + i) {
            const WindSecond& sec = pRing[slot];
            seconds[size_t(i)] = &sec;
            newestSecond = &sec;
            // The flagged seconds of the last 10 minutes (the first two only feed a window).
            if (i >= kReach - Span) {
                if (sec.Failed())
                    ++f.failed10;
                else if (sec.qc.speed == wind::QcFlag::Suspect ||
                         sec.qc.direction == wind::QcFlag::Suspect)
                    ++f.suspect10;
            }
        }
        if (++slot == pRing.size())
            slot = 0;
    }
    Quality(f, nowMs, newestSecond);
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

void WindStatistics::Quality(WindFigures& f, qint64 nowMs, const WindSecond* newestSecond) const {
    // The newest second's verdict so far; none within the windows: missing.
    if (!newestSecond) {
        f.qc = wind::QcVerdict{wind::QcFlag::Missing, wind::QcFlag::Missing, wind::QcNoReason};
    } else if (newestSecond->Empty()) {
        f.qc = wind::QcVerdict{wind::QcFlag::Fail, wind::QcFlag::Fail, wind::QcRange};
    } else {
        f.qc = newestSecond->qc;
    }
    if (!pTallyFirst)
        return;
    if (nowMs < pTodayFrom * 60000 || nowMs >= pTodayTo * 60000) {
        const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs).date();
        pTodayFrom = today.startOfDay().toSecsSinceEpoch() / 60;
        pTodayTo = today.addDays(1).startOfDay().toSecsSinceEpoch() / 60;
    }
    const qint64 lastMinute = pTallyLast / 60;
    int seconds = 0;
    int failed = 0;
    int usable24h = 0;
    for (const MinuteTally& tally : pTally) {
        if (!tally.used)
            continue;
        if (tally.minute >= pTodayFrom && tally.minute < pTodayTo) {
            seconds += tally.seconds;
            failed += tally.failed;
        }
        if (tally.minute <= lastMinute && tally.minute > lastMinute - TallyMinutes)
            usable24h += tally.seconds - tally.failed;
    }
    if (seconds > 0)
        f.goodShareToday = double(seconds - failed) / seconds;
    // Of the seconds since the first judged one, at most the last 24 hours.
    const qint64 span = std::min<qint64>(qint64(TallyMinutes) * 60, pTallyLast - *pTallyFirst + 1);
    if (span > 0)
        f.recovery24h = std::min(1.0, double(usable24h) / double(span));
}

void WindStatistics::Clear() {
    pUsed.fill(false);
    pNewest.reset();
    pTally.fill(MinuteTally{});
    pTallyFirst.reset();
    pTallyLast = 0;
}
