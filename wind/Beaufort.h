// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// The Beaufort scale on mean wind speeds in metres per second (the WMO table: each force starts
// at the lower bound given here and runs up to the next one).
namespace Beaufort {

constexpr int MaxForce = 12;
// The force of a mean speed: 0 below 0.3 m/s, 12 from 32.7 m/s.
int Force(double speedMps);
// The lowest speed of a force, in m/s (0 for force 0).
double LowerBound(int force);
// "Calm", "Light air", ... "Hurricane force"; empty outside 0..12.
QString Name(int force);

} // namespace Beaufort
