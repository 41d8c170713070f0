// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryRows.h"

#include <array>
#include <cmath>

using wind::QcFlag;

// A second with no readings at all (n == 0 and no failed readings) is not failed; only failed
// readings or a Fail or Missing speed verdict make it so.
bool SecondFailed(const WindSecond& s) {
    return s.qc.speed == QcFlag::Fail || s.qc.speed == QcFlag::Missing ||
           (s.n == 0 && s.failedReadings > 0);
}

bool SecondSuspect(const WindSecond& s) {
    // Failed seconds are excluded, so a second counts in at most one tally; a failed direction
    // alone makes it suspect, not failed.
    return !SecondFailed(s) &&
           (s.qc.speed == QcFlag::Suspect || s.qc.direction == QcFlag::Suspect ||
            s.qc.direction == QcFlag::Fail || s.qc.direction == QcFlag::Missing);
}

void SpeedSums::Add(double mean) {
    ++seconds;
    sum += mean;
    sum2 += mean * mean;
    sum3 += mean * mean * mean;
}

void SpeedSums::Add(const SpeedSums& o) {
    seconds += o.seconds;
    sum += o.sum;
    sum2 += o.sum2;
    sum3 += o.sum3;
}

std::optional<double> SpeedSums::StandardDeviation() const {
    if (seconds < 2)
        return std::nullopt;
    const double mean = sum / seconds;
    // Population variance from running sums, clamped at zero against rounding: means 2 and 4 give
    // sum 6, sum2 20, mean 3, 20/2 − 9 = 1, deviation 1.
    return std::sqrt(std::max(0.0, sum2 / seconds - mean * mean));
}

MinuteRow MinuteRow::Of(qint64 first, const QVector<WindSecond>& seconds) {
    MinuteRow row;
    row.t = first;
    row.sums = SpeedSums{};
    // The minute's seconds and the two before it; failed seconds stay out of every figure, and
    // a second whose direction failed keeps its speed only.
    std::array<std::optional<WindSecond>, 62> usable;
    for (const WindSecond& s : seconds) {
        // Slot 0 is first − 2: with first = 120, second 118 lands at 0 and 179 at 61; anything
        // else is skipped.
        const qint64 i = s.t - (first - 2);
        if (i < 0 || i >= qint64(usable.size()))
            continue;
        // The two seconds before the minute only feed gust windows; they add to no count or sum.
        const bool inMinute = s.t >= first;
        if (SecondFailed(s)) {
            row.failedSeconds += inMinute;
            continue;
        }
        row.suspectSeconds += inMinute && SecondSuspect(s);
        WindSecond u = s;
        if (s.qc.direction == QcFlag::Fail || s.qc.direction == QcFlag::Missing) {
            u.dirSin = u.dirCos = 0.0;
            u.dirN = 0;
        }
        if (inMinute && !u.Empty())
            row.sums->Add(u.Mean());
        usable[size_t(i)] = u;
    }
    const auto lookup = [&](qint64 t) -> const WindSecond* {
        const qint64 i = t - (first - 2);
        return i >= 0 && i < qint64(usable.size()) && usable[size_t(i)] ? &*usable[size_t(i)]
                                                                        : nullptr;
    };
    row.summary = WindSummary::Of(first, first + 59, lookup);
    return row;
}

MinuteRow MinuteRow::Merged(const MinuteRow& a, const MinuteRow& b) {
    MinuteRow m;
    m.t = a.t;
    m.summary = WindSummary::Merged(a.summary, b.summary);
    m.suspectSeconds = a.suspectSeconds + b.suspectSeconds;
    m.failedSeconds = a.failedSeconds + b.failedSeconds;
    // When either row lacks sums, the merged row has none; its time is always a's.
    if (a.sums && b.sums) {
        m.sums = *a.sums;
        m.sums->Add(*b.sums);
    }
    return m;
}
