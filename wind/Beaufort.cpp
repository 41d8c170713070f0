// SPDX-License-Identifier: GPL-3.0-or-later
#include "wind/Beaufort.h"

#include <array>

namespace {

constexpr std::array<double, Beaufort::MaxForce + 1> kLower = {
    0.0, 0.3, 1.6, 3.4, 5.5, 8.0, 10.8, 13.9, 17.2, 20.8, 24.5, 28.5, 32.7};

} // namespace

namespace Beaufort {

int Force(double speedMps) {
    int force = 0;
    for (int f = 1; f <= MaxForce; ++f) {
        if (speedMps >= kLower[f])
            force = f;
    }
    return force;
}

double LowerBound(int force) {
    if (force <= 0)
        return 0.0;
    return kLower[force > MaxForce ? MaxForce : force];
}

QString Name(int force) {
    static const char* const names[] = {
        "Calm",         "Light air",     "Light breeze",   "Gentle breeze", "Moderate breeze",
        "Fresh breeze", "Strong breeze", "Near gale",      "Gale",          "Strong gale",
        "Storm",        "Violent storm", "Hurricane force"};
    if (force < 0 || force > MaxForce)
        return QString();
    return QString::fromLatin1(names[force]);
}

} // namespace Beaufort
