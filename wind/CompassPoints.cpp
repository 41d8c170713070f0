// SPDX-License-Identifier: GPL-3.0-or-later
#include "wind/CompassPoints.h"

#include <cmath>

namespace wind {
namespace {

constexpr const char* kStandard[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                       "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};

} // namespace

QString DescribedPoint(int degrees) {
    // Upper bound of each point, clockwise from north; values past the last bound (349 and
    // above) and below 12 are north.
    struct Point {
        int upTo;
        const char* name;
    };
    static constexpr Point kPoints[] = {
        {11, "N"},   {33, "N/NE"},  {56, "NE"},  {78, "E/NE"},  {101, "E"},  {123, "E/SE"},
        {146, "SE"}, {168, "S/SE"}, {191, "S"},  {213, "S/SW"}, {236, "SW"}, {258, "W/SW"},
        {281, "W"},  {303, "W/NW"}, {326, "NW"}, {348, "N/NW"},
    };
    for (const Point& point : kPoints) {
        if (degrees <= point.upTo)
            return QLatin1String(point.name);
    }
    return QStringLiteral("N");
}

QString StandardPoint(int degrees) {
    int d = degrees % 360;
    if (d < 0)
        d += 360;
    // Sector i spans (i - 0.5) * 22.5 to (i + 0.5) * 22.5 degrees; in integer arithmetic
    // (d * 2 + 22.5) / 45 floors to the sector.
    const int sector = ((d * 20 + 225) / 450) % 16;
    return QLatin1String(kStandard[sector]);
}

const char* const* StandardPoints() {
    return kStandard;
}

double BearingOf(double east, double north) {
    double deg = std::atan2(east, north) * 180.0 / M_PI;
    if (deg < 0.0)
        deg += 360.0;
    // A tiny negative angle rounds up to exactly 360 when added: that is north.
    return deg >= 360.0 ? deg - 360.0 : deg;
}

} // namespace wind
