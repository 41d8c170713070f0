// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// The speed units every layer shows wind in, in one table: the factor from metres per second,
// the unit as the preferences file and the wind log write it ("Knots"), Home Assistant's
// spelling ("kn") and the web page's key ("kn"). A speed is converted once, from m/s, here.
namespace wind {

struct SpeedUnit {
    const char* written; // as stored, logged and posted: "MPH", "KPH", "M/S", "Knots"
    double perMps;       // the unit's value of 1 m/s
    double fromMph;      // the rotor's factor from miles per hour, as the sensor has always had it
    const char* homeAssistant; // "mph", "km/h", "m/s", "kn"
    const char* web;           // "mph", "kmh", "ms", "kn"
    const char* label;         // "mph", "km/h", "m/s", "kn": for people
};

// The four units, in the Preferences list's order.
const SpeedUnit* Units(int* count);
// The unit written `written` (any letter case), or nullptr when it is none of them.
const SpeedUnit* FindUnit(const QString& written);
// The unit the web page calls `webKey` ("kn", "ms", "kmh", "mph"), or nullptr.
const SpeedUnit* FindWebUnit(const QString& webKey);
// Miles per hour: the unit the rotor's calibration is given in.
const SpeedUnit& Mph();
const SpeedUnit& MetresPerSecond();
const SpeedUnit& Knots();

// The unit's value of 1 m/s; 1 for an unknown unit.
double UnitsPerMps(const QString& written);
double FromMps(double mps, const SpeedUnit& unit);
double ToMps(double value, const SpeedUnit& unit);

} // namespace wind
