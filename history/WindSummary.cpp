// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/WindSummary.h"
#include "wind/CompassPoints.h"

#include <algorithm>
#include <cmath>
#include <utility>

WindSummary WindSummary::Of(qint64 first, qint64 last, const Lookup& lookup) {
    WindSummary s;
    double meanSum = 0.0;
    double x = 0.0;
    double y = 0.0;
    int dirSeconds = 0;
    for (qint64 t = first; t <= last; ++t) {
        const WindSecond* sec = lookup(t);
        if (sec && !sec->Empty()) {
            ++s.secondsWithReadings;
            s.readings += sec->n;
            meanSum += sec->Mean();
            s.max = s.max ? std::max(*s.max, sec->max) : sec->max;
            s.min = s.min ? std::min(*s.min, sec->min) : sec->min;
            if (sec->dirN > 0) {
                x += sec->dirSin / sec->dirN;
                y += sec->dirCos / sec->dirN;
                ++dirSeconds;
            }
        }
        // The 3-second window ending at t.
        double sum = 0.0;
        int n = 0;
        int filled = 0;
        for (qint64 w = t - 2; w <= t; ++w) {
            const WindSecond* ws = (w == t) ? sec : lookup(w);
            if (ws && !ws->Empty()) {
                sum += ws->sum;
                n += ws->n;
                ++filled;
            }
        }
        if (filled >= 2) {
            const double m = sum / n;
            s.gust = s.gust ? std::max(*s.gust, m) : m;
            s.lull = s.lull ? std::min(*s.lull, m) : m;
        }
    }
    if (s.secondsWithReadings > 0)
        s.mean = meanSum / s.secondsWithReadings;
    if (dirSeconds > 0) {
        const double length = std::hypot(x, y) / dirSeconds;
        s.steadiness = length;
        if (length > 1e-9) {
            s.direction = wind::BearingOf(x, y);
        }
    }
    return s;
}

namespace {

std::optional<double> Highest(const std::optional<double>& a, const std::optional<double>& b) {
    if (a && b)
        return std::max(*a, *b);
    return a ? a : b;
}

std::optional<double> Lowest(const std::optional<double>& a, const std::optional<double>& b) {
    if (a && b)
        return std::min(*a, *b);
    return a ? a : b;
}

} // namespace

WindSummary WindSummary::Merged(const WindSummary& a, const WindSummary& b) {
    if (a.readings <= 0)
        return b;
    if (b.readings <= 0)
        return a;
    WindSummary s;
    s.readings = a.readings + b.readings;
    s.secondsWithReadings = a.secondsWithReadings + b.secondsWithReadings;
    const double wa = a.readings;
    const double wb = b.readings;
    if (a.mean && b.mean)
        s.mean = (*a.mean * wa + *b.mean * wb) / (wa + wb);
    else
        s.mean = a.mean ? a.mean : b.mean;
    s.gust = Highest(a.gust, b.gust);
    s.lull = Lowest(a.lull, b.lull);
    s.max = Highest(a.max, b.max);
    s.min = Lowest(a.min, b.min);
    // Each part's mean vector (its steadiness long, toward its direction), weighed.
    double x = 0.0;
    double y = 0.0;
    double weight = 0.0;
    for (const auto& [part, w] : {std::pair{&a, wa}, std::pair{&b, wb}}) {
        if (!part->steadiness)
            continue;
        const double rad = part->direction.value_or(0.0) * M_PI / 180.0;
        const double length = part->direction ? *part->steadiness : 0.0;
        x += std::sin(rad) * length * w;
        y += std::cos(rad) * length * w;
        weight += w;
    }
    if (weight > 0.0) {
        const double length = std::hypot(x, y) / weight;
        s.steadiness = length;
        if (length > 1e-9) {
            s.direction = wind::BearingOf(x, y);
        }
    }
    return s;
}
