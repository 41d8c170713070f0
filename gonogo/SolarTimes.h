// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDate>
#include <QtGlobal>

#include <optional>

// Sunrise and sunset at a place on a date, by NOAA's solar equations (the sun's geometric mean
// longitude and anomaly, the equation of centre, the apparent longitude, the obliquity, the
// equation of time and the hour angle at a zenith of 90.833 degrees: refraction and the
// disc's radius), each worked out again at the event's own time. Plain code.
namespace gonogo {

struct SunTimes {
    // UTC seconds since 1970; absent when the sun neither rises nor sets that day.
    std::optional<qint64> sunrise;
    std::optional<qint64> sunset;
    bool alwaysUp = false;   // midnight sun
    bool alwaysDown = false; // polar night
};

// The sunrise and sunset of the UTC day `date` around the local solar noon of `longitude`
// (degrees, east positive) at `latitude` (degrees, north positive).
SunTimes SunriseSunset(const QDate& date, double latitude, double longitude);

} // namespace gonogo
