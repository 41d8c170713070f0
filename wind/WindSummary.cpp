// SPDX-License-Identifier: GPL-3.0-or-later
#include "wind/WindSummary.h"
#include "wind/CompassPoints.h"

#include <algorithm>
#include <cmath>
#include <utility>

void WindSummary::Finish(const Sums& sums) {
    if (secondsWithReadings > 0)
        mean = sums.means / secondsWithReadings;
    if (sums.directionSeconds > 0) {
        // Steadiness is the mean vector's length. For example, one second toward 0° gives (0, 1)
        // and one toward 90° gives (1, 0), so hypot(1, 1) / 2 ≈ 0.71.
        const double length = std::hypot(sums.x, sums.y) / sums.directionSeconds;
        steadiness = length;
        // A vector this close to zero, from directions that cancel, still sets steadiness but
        // leaves direction absent, since its bearing would mean nothing.
        if (length > 1e-9) {
            direction = wind::BearingOf(sums.x, sums.y);
        }
    }
    // Of() fills gustWindow only when it sets gustAt, so the window is read only when a gust was
    // found.
    if (gustAt)
        gustDirection = DirectionOf(sums.gustWindow);
    if (lullAt)
        lullDirection = DirectionOf(sums.lullWindow);
}

// Each second's mean unit vector counts once, however many direction readings it held. Null, empty
// and directionless seconds are skipped.
std::optional<double> WindSummary::DirectionOf(const Window& window) {
    double x = 0.0;
    double y = 0.0;
    int seconds = 0;
    for (const WindSecond* ws : window) {
        if (ws && !ws->Empty() && ws->dirN > 0) {
            x += ws->dirSin / ws->dirN;
            y += ws->dirCos / ws->dirN;
            ++seconds;
        }
    }
    if (seconds == 0 || std::hypot(x, y) <= 1e-9)
        return std::nullopt;
    return wind::BearingOf(x, y);
}

namespace {

std::optional<double> Highest(const std::optional<double>& a, const std::optional<double>& b) {
    if (a && b)
        return std::max(*a, *b);
    // When only one side is set it is returned, and when neither is, the result is empty.
    return a ? a : b;
}

std::optional<double> Lowest(const std::optional<double>& a, const std::optional<double>& b) {
    if (a && b)
        return std::min(*a, *b);
    return a ? a : b;
}

} // namespace

WindSummary WindSummary::Merged(const WindSummary& a, const WindSummary& b) {
    // A part without readings hands back the other part whole, steadiness and direction included.
    if (a.readings <= 0)
        return b;
    if (b.readings <= 0)
        return a;
    WindSummary s;
    s.readings = a.readings + b.readings;
    s.secondsWithReadings = a.secondsWithReadings + b.secondsWithReadings;
    // Parts are weighed by their readings rather than their seconds, so this mean can differ from
    // Of()'s mean of per-second means.
    const double wa = a.readings;
    const double wb = b.readings;
    if (a.mean && b.mean)
        s.mean = (*a.mean * wa + *b.mean * wb) / (wa + wb);
    else
        s.mean = a.mean ? a.mean : b.mean;
    // The record goes with the value; on a tie, the earlier part's (a's).
    const WindSummary& gustPart = !a.gust || (b.gust && *b.gust > *a.gust) ? b : a;
    s.gust = gustPart.gust;
    s.gustAt = gustPart.gustAt;
    s.gustDirection = gustPart.gustDirection;
    const WindSummary& lullPart = !a.lull || (b.lull && *b.lull < *a.lull) ? b : a;
    s.lull = lullPart.lull;
    s.lullAt = lullPart.lullAt;
    s.lullDirection = lullPart.lullDirection;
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
        // A part with steadiness but no direction adds its weight with zero length, which shortens
        // the merged vector.
        const double length = part->direction ? *part->steadiness : 0.0;
        x += std::sin(rad) * length * w;
        y += std::cos(rad) * length * w;
        weight += w;
    }
    if (weight > 0.0) {
        // If parts of 10 readings each lie toward 0° and 180° with steadiness 1, the vectors
        // cancel, so steadiness is 0 and direction stays absent.
        const double length = std::hypot(x, y) / weight;
        s.steadiness = length;
        if (length > 1e-9) {
            s.direction = wind::BearingOf(x, y);
        }
    }
    return s;
}
