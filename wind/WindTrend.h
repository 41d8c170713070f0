// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/WindSecond.h"
#include "wind/WindUnits.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// Where the wind is going over the last half hour or so, for a race officer setting a course
// and a kiter asking "is it picking up?": the trend of the mean, the direction's trend
// (unwrapped across north), whether the direction oscillates (its period and amplitude) or
// shifts persistently, and the direction's spread by the Yamartino method. Plain code.
namespace wind {

struct WindTrend {
    int windowMinutes = 0;
    double coverage = 0.0;            // share of the window's 10-s slots that had good seconds
    std::optional<double> mean;       // m/s over the window
    std::optional<double> meanTrend;  // m/s per hour (least-squares slope of the slots' means)
    std::optional<double> meanChange; // m/s over the window along that slope
    std::optional<double> direction;  // degrees, vector mean of every reading of the window
    // Degrees per hour, least-squares slope of the slots' directions unwrapped across north:
    // positive veers (turns clockwise), negative backs.
    std::optional<double> directionTrend;
    std::optional<double> directionShift; // degrees over the window along that slope
    std::optional<double> spread;         // degrees, Yamartino, of every reading of the window
    // The direction swings to and fro about its trend: the period of the swing and its
    // amplitude (half the swing).
    bool oscillating = false;
    std::optional<double> periodMinutes;
    std::optional<double> amplitude;
    // The direction moves one way through the window, more than it swings about that line.
    bool persistent = false;
};

// The spread of directions from the sums of their unit vectors, by Yamartino's single-pass
// estimate of the standard deviation: sigma = asin(e) * (1 + (2/sqrt(3) - 1) * e^3), with
// e = sqrt(1 - (mean sin^2 + mean cos^2)). Degrees; none without a direction.
std::optional<double> YamartinoSpread(double sumSin, double sumCos, int count);

// The trend of evenly spaced slots (`slotSeconds` apart, oldest first): each slot's mean speed
// (m/s, NaN when the slot had none) and direction (degrees, NaN when none). The direction
// sums give the window's mean direction and spread.
struct TrendSlots {
    int slotSeconds = 10;
    std::vector<double> speed;
    std::vector<double> direction;
    double sumSin = 0.0, sumCos = 0.0, sumSpeed = 0.0;
    int dirCount = 0, speedCount = 0;
};
WindTrend TrendOf(const TrendSlots& slots);

// The judged seconds of the last two hours in 10-s slots, fed as they close; the trend over
// any window up to that. Fixed memory; failed seconds are left out, as from every figure.
class WindTrendSeries {
public:
    static constexpr int SlotSeconds = 10;
    static constexpr int MaxMinutes = 120;
    static constexpr int DefaultMinutes = 30;

    void Add(const WindSecond& second);
    // The trend of the `windowMinutes` (1..MaxMinutes) ending with the second `nowSecond`.
    WindTrend Trend(qint64 nowSecond, int windowMinutes = DefaultMinutes) const;
    void Clear();

private:
    struct Slot {
        qint64 start = 0;
        bool used = false;
        double sum = 0.0; // of the seconds' means
        int seconds = 0;
        double dirSin = 0.0, dirCos = 0.0;
        int dirN = 0;
    };
    static constexpr int SlotCount = MaxMinutes * 60 / SlotSeconds;
    std::array<Slot, SlotCount> pSlots{};
};

// The trend in a few words, speeds in `unit`: "rising 4 kn/h" (or "falling", "steady"),
// "oscillating ±8° every 6 min", "persistent veer 15°/h" (or "back"), "steady direction";
// empty when there is too little to say.
QStringList TrendWords(const WindTrend& trend, const SpeedUnit& unit);

} // namespace wind
