// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/WindSecond.h"

#include <functional>
#include <optional>

// The figures of a span of whole seconds, computed the same way for the live statistics and
// for the minute rows of the store:
// - mean: the mean of the per-second means, so each second with readings weighs the same
//   whatever the board's rate was in it; seconds without readings do not count.
// - gust / lull: the highest / lowest 3-second running mean, one window ending at each second
//   of the span (a window reaches two seconds before the span). A window counts only when at
//   least two of its three seconds hold readings, so it never bridges a silence of two seconds
//   or more and a lone reading beside a silence is not a gust.
// - direction: the mean of the per-second unit vectors (each second with a direction weighs
//   the same); steadiness is the length of that mean vector, 0..1 (1 = the vane never moved).
struct WindSummary {
    std::optional<double> mean;
    std::optional<double> gust;
    std::optional<double> lull;
    std::optional<double> max;
    std::optional<double> min;
    std::optional<double> direction; // degrees, 0 <= d < 360
    std::optional<double> steadiness;
    int readings = 0;
    int secondsWithReadings = 0;

    // `lookup(t)` gives the second t, or nullptr when nothing arrived in it.
    using Lookup = std::function<const WindSecond*(qint64)>;
    static WindSummary Of(qint64 first, qint64 last, const Lookup& lookup);
    // Two summaries of parts of one span whose seconds are no longer at hand: readings added,
    // extremes (max, min, gust, lull) kept, the mean and the direction vector weighed by the
    // readings of each part (an approximation of Of() over the whole span).
    static WindSummary Merged(const WindSummary& a, const WindSummary& b);
};
