// SPDX-License-Identifier: GPL-3.0-or-later
#include "gonogo/SolarTimes.h"

#include <cmath>

namespace gonogo {

namespace {

// Multiplying degrees by kRad gives radians; dividing by it turns radians back into degrees.
constexpr double kRad = M_PI / 180.0;
constexpr double kSunriseZenith = 90.833;

struct Sun {
    double declination = 0;    // degrees
    double equationOfTime = 0; // minutes
};

// The sun at Julian century `t` since J2000.0.
Sun SunAt(double t) {
    // The mean longitude feeds only sines and cosines below, so a negative remainder from
    // std::fmod for times before J2000 does no harm.
    const double l0 = std::fmod(280.46646 + t * (36000.76983 + t * 0.0003032), 360.0);
    const double m = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    const double e = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
    const double mr = m * kRad;
    const double centre = std::sin(mr) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
                          std::sin(2 * mr) * (0.019993 - 0.000101 * t) +
                          std::sin(3 * mr) * 0.000289;
    const double trueLong = l0 + centre;
    const double omega = 125.04 - 1934.136 * t;
    const double apparent = trueLong - 0.00569 - 0.00478 * std::sin(omega * kRad);
    // The arc seconds of the mean obliquity, which is then built as 23 degrees, 26 minutes and
    // these seconds.
    const double seconds = 21.448 - t * (46.815 + t * (0.00059 - t * 0.001813));
    const double obliquity0 = 23.0 + (26.0 + seconds / 60.0) / 60.0;
    const double obliquity = obliquity0 + 0.00256 * std::cos(omega * kRad);
    Sun sun;
    sun.declination = std::asin(std::sin(obliquity * kRad) * std::sin(apparent * kRad)) / kRad;
    // y is the square of the tangent of half the obliquity, the factor the equation-of-time series
    // is built on.
    double y = std::tan(obliquity * kRad / 2);
    y *= y;
    const double l0r = l0 * kRad;
    const double eq = y * std::sin(2 * l0r) - 2 * e * std::sin(mr) +
                      4 * e * y * std::sin(mr) * std::cos(2 * l0r) -
                      0.5 * y * y * std::sin(4 * l0r) - 1.25 * e * e * std::sin(2 * mr);
    // eq comes out in radians: dividing by kRad gives degrees, and each degree of the sun's hour
    // angle is 4 minutes of time.
    sun.equationOfTime = 4 * eq / kRad;
    return sun;
}

double JulianCentury(double julianDay) {
    return (julianDay - 2451545.0) / 36525.0;
}

// The hour angle (degrees) of the sun's rise at `latitude` with `declination`; NaN when it
// does not cross the horizon, `above` saying on which side it stays.
double HourAngle(double latitude, double declination, bool* above) {
    const double phi = latitude * kRad;
    const double delta = declination * kRad;
    const double c = std::cos(kSunriseZenith * kRad) / (std::cos(phi) * std::cos(delta)) -
                     std::tan(phi) * std::tan(delta);
    // acos has no value outside [-1, 1]. Below -1 the sun stays above the horizon all day, and
    // above 1 it stays below.
    if (c < -1 || c > 1) {
        *above = c < -1;
        return std::nan("");
    }
    return std::acos(c) / kRad;
}

} // namespace

SunTimes SunriseSunset(const QDate& date, double latitude, double longitude) {
    SunTimes out;
    if (!date.isValid() || !std::isfinite(latitude) || !std::isfinite(longitude) ||
        std::abs(latitude) > 90 || std::abs(longitude) > 180)
        return out;
    // toJulianDay counts noon-based day numbers, 2440588 for 1970-01-01, so that date yields
    // 2440587.5, the Julian Day at its 0h UTC.
    const double midnight = 2440587.5 + double(date.toJulianDay() - 2440588); // JD at 0h UTC
    const qint64 dayStart = QDate(1970, 1, 1).daysTo(date) * 86400;
    // Minutes after 0h UTC: first at local solar noon, then twice at the event's own time.
    const auto event = [&](int sign, bool* none, bool* above) {
        // The earth turns 4 minutes a degree: at longitude 15 east, noon falls at 720 - 60 = 660
        // minutes, 11:00 UTC.
        double minutes = 720.0 - 4.0 * longitude;
        for (int pass = 0; pass < 3; ++pass) {
            const Sun sun = SunAt(JulianCentury(midnight + minutes / 1440.0));
            const double ha = HourAngle(latitude, sun.declination, above);
            if (std::isnan(ha)) {
                *none = true;
                return 0.0;
            }
            // sign +1 moves the event earlier by the hour angle (sunrise) and -1 later (sunset).
            // With ha 90 at longitude 0 and no equation of time, the rise is at 360 minutes, 06:00
            // UTC.
            minutes = 720.0 - 4.0 * (longitude + sign * ha) - sun.equationOfTime;
        }
        *none = false;
        return minutes;
    };
    bool none = false, above = false;
    const double rise = event(+1, &none, &above);
    if (none) {
        out.alwaysUp = above;
        out.alwaysDown = !above;
        return out;
    }
    // The sunset is worked out on its own, at its own time. When its pass finds no crossing, the
    // sunset stays absent while the sunrise stands and both flags stay false.
    const double set = event(-1, &none, &above);
    // minutes may fall below 0 or beyond 1440, which puts the time on the neighbouring UTC day.
    out.sunrise = dayStart + qint64(std::llround(rise * 60.0));
    if (!none)
        out.sunset = dayStart + qint64(std::llround(set * 60.0));
    return out;
}

} // namespace gonogo
