#include "history/WindSummary.h"

#include <cmath>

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
            double deg = std::atan2(x, y) * 180.0 / M_PI;
            if (deg < 0.0)
                deg += 360.0;
            if (deg >= 360.0)
                deg -= 360.0;
            s.direction = deg;
        }
    }
    return s;
}
