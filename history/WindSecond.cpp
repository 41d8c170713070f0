// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/WindSecond.h"

#include <cmath>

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
        const double rad = *directionDegrees * M_PI / 180.0;
        dirSin += std::sin(rad);
        dirCos += std::cos(rad);
        ++dirN;
    }
}
