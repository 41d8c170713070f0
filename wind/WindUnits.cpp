// SPDX-License-Identifier: GPL-3.0-or-later
#include "wind/WindUnits.h"

#include <iterator>

namespace wind {
namespace {

// 1 mph is exactly 0.44704 m/s, 1 knot exactly 1852/3600 m/s, 1 km/h exactly 1/3.6 m/s. The
// speed sensor converts from miles per hour with its own factors, rounded as the read-out and
// the wind log have always shown them (knots: 0.868976242).
constexpr SpeedUnit kUnits[] = {
    {"MPH", 1.0 / 0.44704, 1.0, "mph", "mph", "mph"},
    {"KPH", 3.6, 1.609344, "km/h", "kmh", "km/h"},
    {"M/S", 1.0, 0.44704, "m/s", "ms", "m/s"},
    {"Knots", 3600.0 / 1852.0, 0.868976242, "kn", "kn", "kn"},
};

} // namespace

const SpeedUnit* Units(int* count) {
    if (count)
        *count = static_cast<int>(std::size(kUnits));
    return kUnits;
}

const SpeedUnit* FindUnit(const QString& written) {
    for (const SpeedUnit& unit : kUnits)
        if (written.compare(QLatin1String(unit.written), Qt::CaseInsensitive) == 0)
            return &unit;
    return nullptr;
}

const SpeedUnit* FindWebUnit(const QString& webKey) {
    for (const SpeedUnit& unit : kUnits)
        if (webKey == QLatin1String(unit.web))
            return &unit;
    return nullptr;
}

const SpeedUnit& Mph() {
    return kUnits[0];
}

const SpeedUnit& MetresPerSecond() {
    return kUnits[2];
}

const SpeedUnit& Knots() {
    return kUnits[3];
}

double UnitsPerMps(const QString& written) {
    const SpeedUnit* unit = FindUnit(written);
    return unit ? unit->perMps : 1.0;
}

double FromMps(double mps, const SpeedUnit& unit) {
    return mps * unit.perMps;
}

double ToMps(double value, const SpeedUnit& unit) {
    return value / unit.perMps;
}

} // namespace wind
