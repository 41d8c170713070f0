// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/WindRoseBins.h"

#include <QVector>

// The shapes of a wind rose, in compass degrees (0 = north, clockwise) and radii in pixels.
// Each sector's classes are stacked outward from the calm circle, the length of each piece
// proportional to its percent of all counted time; rings mark round percents; the calm
// circle holds the calm percent as a number.
struct RoseWedge {
    int sector = 0;
    int klass = 0;
    double startDegrees = 0.0; // compass, clockwise
    double spanDegrees = 0.0;
    double inner = 0.0;
    double outer = 0.0;
};

struct RoseRing {
    double radius = 0.0;
    double percent = 0.0;
};

struct RoseLayout {
    QVector<RoseWedge> wedges;
    QVector<RoseRing> rings;
    double calmRadius = 0.0;
    double calmPercent = 0.0;
    double scalePercent = 0.0; // percent at the outer radius
    // Compass direction along which the ring labels stand: the gap between the two
    // neighbouring sectors that reach out least, so no wedge covers the labels.
    double labelDegrees = 0.0;
};

namespace RoseGeometry {

constexpr double WedgeGapDegrees = 2.0;
RoseLayout Layout(const WindRoseBins& bins, double radius, double calmRadius);

} // namespace RoseGeometry
