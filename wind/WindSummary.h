// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/WindSecond.h"

#include <algorithm>
#include <array>
#include <optional>

// The figures of a span of whole seconds, computed the same way for the live statistics and
// for the minute rows of the store:
// - failed seconds (WindSecond::Failed) count as seconds in which nothing arrived.
// - mean: the mean of the per-second means, so each second with readings weighs the same
//   whatever the board's rate was in it; seconds without readings do not count.
// - gust / lull: the highest / lowest 3-second running mean, one window ending at each second
//   of the span (a window reaches two seconds before the span). A window counts only when at
//   least two of its three seconds hold readings, so it never bridges a silence of two seconds
//   or more and a lone reading beside a silence is not a gust. Where each lies is kept: the
//   last second of its window (the earliest such window when several give the same value)
//   and the direction of that window, the mean of its seconds' unit vectors.
// - direction: the mean of the per-second unit vectors (each second with a direction weighs
//   the same); steadiness is the length of that mean vector, 0..1 (1 = the vane never moved).
struct WindSummary {
    std::optional<double> mean;
    std::optional<double> gust;
    std::optional<double> lull;
    std::optional<qint64> gustAt;        // the last second of the gust's 3-second window
    std::optional<double> gustDirection; // degrees, 0 <= d < 360; absent when the vane gave none
    std::optional<qint64> lullAt;
    std::optional<double> lullDirection;
    std::optional<double> max;
    std::optional<double> min;
    std::optional<double> direction; // degrees, 0 <= d < 360
    std::optional<double> steadiness;
    int readings = 0;
    int secondsWithReadings = 0;

    // `lookup(t)` gives the second t, or nullptr when nothing arrived in it; what it gives stays
    // valid for the whole call (each second is looked up once). A template, so the live
    // figures' ten minutes cost a plain loop and no call per second.
    template <typename Lookup>
    static WindSummary Of(qint64 first, qint64 last, const Lookup& lookup);
    // Two summaries of parts of one span whose seconds are no longer at hand: readings added,
    // extremes (max, min, gust, lull) kept, the mean and the direction vector weighed by the
    // readings of each part (an approximation of Of() over the whole span).
    static WindSummary Merged(const WindSummary& a, const WindSummary& b);

private:
    // The seconds of one 3-second window (null: nothing arrived in it), oldest first.
    using Window = std::array<const WindSecond*, 3>;
    struct Sums {
        double means = 0.0; // of the per-second means
        double x = 0.0;     // of the per-second mean unit vectors
        double y = 0.0;
        int directionSeconds = 0;
        Window gustWindow{};
        Window lullWindow{};
    };
    void Finish(const Sums& sums);
    static std::optional<double> DirectionOf(const Window& window);
};

template <typename Lookup>
WindSummary WindSummary::Of(qint64 first, qint64 last, const Lookup& lookup) {
    WindSummary s;
    Sums sums;
    // A failed second counts as one in which nothing arrived.
    const auto usable = [&lookup](qint64 t) -> const WindSecond* {
        const WindSecond* sec = lookup(t);
        return sec && !sec->Failed() ? sec : nullptr;
    };
    // The two seconds before t, carried along so each second is looked up once.
    const WindSecond* before2 = usable(first - 2);
    const WindSecond* before1 = usable(first - 1);
    for (qint64 t = first; t <= last; ++t) {
        const WindSecond* sec = usable(t);
        if (sec && !sec->Empty()) {
            ++s.secondsWithReadings;
            s.readings += sec->n;
            sums.means += sec->Mean();
            s.max = s.max ? std::max(*s.max, sec->max) : sec->max;
            s.min = s.min ? std::min(*s.min, sec->min) : sec->min;
            if (sec->dirN > 0) {
                sums.x += sec->dirSin / sec->dirN;
                sums.y += sec->dirCos / sec->dirN;
                ++sums.directionSeconds;
            }
        }
        // The 3-second window ending at t.
        double sum = 0.0;
        int n = 0;
        int filled = 0;
        for (const WindSecond* ws : {before2, before1, sec}) {
            if (ws && !ws->Empty()) {
                sum += ws->sum;
                n += ws->n;
                ++filled;
            }
        }
        if (filled >= 2) {
            const double m = sum / n;
            // Strictly higher or lower: a later window of the same value leaves the record.
            if (!s.gust || m > *s.gust) {
                s.gust = m;
                s.gustAt = t;
                sums.gustWindow = {before2, before1, sec};
            }
            if (!s.lull || m < *s.lull) {
                s.lull = m;
                s.lullAt = t;
                sums.lullWindow = {before2, before1, sec};
            }
        }
        before2 = before1;
        before1 = sec;
    }
    s.Finish(sums);
    return s;
}
