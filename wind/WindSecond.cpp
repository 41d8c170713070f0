// SPDX-License-Identifier: GPL-3.0-or-later
#include "wind/WindSecond.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The unit vector of each whole degree, worked out once: the station adds one with every
// reading, and a table gives the very values the sine and cosine would.
struct UnitVectors {
    std::array<double, 360> sin{};
    std::array<double, 360> cos{};
    UnitVectors() {
        for (int d = 0; d < 360; ++d) {
            const double rad = d * M_PI / 180.0;
            sin[size_t(d)] = std::sin(rad);
            cos[size_t(d)] = std::cos(rad);
        }
    }
};

const UnitVectors kUnitVectors;

} // namespace

void WindSecond::Add(double speedMps, std::optional<int> directionDegrees) {
    if (n == 0) {
        max = min = speedMps;
    } else {
        max = std::max(max, speedMps);
        min = std::min(min, speedMps);
    }
    sum += speedMps;
    ++n;
    if (directionDegrees) {
        const int d = *directionDegrees;
        if (d >= 0 && d < 360) {
            dirSin += kUnitVectors.sin[size_t(d)];
            dirCos += kUnitVectors.cos[size_t(d)];
        } else {
            const double rad = d * M_PI / 180.0;
            dirSin += std::sin(rad);
            dirCos += std::cos(rad);
        }
        ++dirN;
    }
}
