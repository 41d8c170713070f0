// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// The 16 compass points of a direction in whole degrees, in two spellings: the one the main
// window, the wind log and the web posts have always used ("N/NW"), and the standard one that
// machines and other programs expect ("NNW").
namespace wind {

// "N", "N/NE", "NE", "E/NE", ... "N/NW", with the bounds the main window has always used.
QString DescribedPoint(int degrees);
// "N", "NNE", "NE", "ENE", ... "NNW": 22.5° sectors centred on each point.
QString StandardPoint(int degrees);
// The 16 standard points, clockwise from north.
const char* const* StandardPoints();

// The bearing, in degrees from 0 up to 360, of the vector whose east part is `east` and north
// part `north` (sums of sines and cosines of bearings: their vector mean).
double BearingOf(double east, double north);

} // namespace wind
