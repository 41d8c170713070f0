// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/WindSecond.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace wind {

// The unit an aviation wind group is written in: whole knots ("KT") or whole metres per second
// ("MPS"). Each has its own thresholds in the rules (calm, gust, variable direction, a
// discontinuity, the top of the scale).
enum class GroupUnit { Knots, MetresPerSecond };

// Which mean the group gives: the routine report's 10 minutes, or the 2 minutes of the local
// reports read to pilots taking off and landing. Both take their gust and the variation of the
// direction from the 10 minutes (since a discontinuity, when there was one).
enum class GroupForm { Metar, Local };

// One aviation wind group and the figures it was made of (speeds in m/s, directions in degrees
// true, times in UTC seconds since 1970).
struct WindGroup {
    QString text;                    // "27012G22KT 240V300", "VRB02KT", "00000KT", "/////KT"
    bool missing = true;             // under three quarters of the period held good seconds
    bool calm = false;               // mean below 1 kt (0.5 m/s)
    bool variable = false;           // VRB: no single direction can be given
    std::optional<double> direction; // the mean direction, unrounded; absent when VRB or calm
    int reportedDirection = 0;       // the group's three digits (10..360), 0 when none
    double meanMps = 0.0;
    std::optional<double> gustMps;         // the gust the group reports (G), when it reports one
    std::optional<double> maxGustMps;      // the highest 3-s mean of the period, reported or not
    std::optional<int> extremeFrom;        // dndndn, counter-clockwise extreme, when reported
    std::optional<int> extremeTo;          // dxdxdx, clockwise extreme
    double variationDegrees = 0.0;         // the total variation of the 3-s directions
    double goodShare = 0.0;                // of the period's seconds
    std::optional<qint64> discontinuityAt; // the period starts here after a sustained change
    qint64 from = 0;                       // the period the mean covers, whole seconds
    qint64 to = 0;
};

// The wind group by the aviation rules, from the station's judged seconds. Plain code with a
// fixed ring of the last ten minutes; fed once a second, read whenever a report is wanted.
//
// - Mean speed and direction over 10 minutes (METAR) or 2 minutes (local); direction to the
//   nearest 10 degrees, three digits (north is 360); speed in whole units, half up.
// - Calm below 1 kt (0.5 m/s): 00000KT.
// - Gust (G and the highest 3-s running mean of the period) when it exceeds the mean by 10 kt
//   (5 m/s) or more.
// - Variation of direction over the period (the smallest arc holding every 3-s mean
//   direction): 60 to under 180 degrees with a mean of 3 kt (1.5 m/s) or more gives the two
//   extremes clockwise, dndndnVdxdxdx; 60 or more with less wind, or 180 or more, gives VRB.
// - Discontinuity: a change of direction by 30 degrees or more with 10 kt (5 m/s) or more
//   before or after it, or of speed by 10 kt (5 m/s) or more, holding for at least 2 minutes,
//   starts the period afresh.
// - 100 kt and above: P99KT (50 m/s: P49MPS), for the mean and the gust alike.
// - Failed seconds are left out; a period under three quarters good is "/////KT". A silence of
//   up to two seconds between good seconds counts as good (a board slower than one line a
//   second); a longer one does not.
class MetarWind {
public:
    static constexpr int Span = 600;
    static constexpr int LocalSpan = 120;
    static constexpr double GoodShareNeeded = 0.75;

    // One judged second (StationOutput::TakeSecond). An older second than the newest by more
    // than the span's reach is ignored; the clock stepping far back starts afresh.
    void Add(const WindSecond& second);
    // The group as of `nowSeconds`: the period ends at the newest second judged (when it is
    // at most a few seconds old: seconds are judged a second or two late) or else at now.
    WindGroup Group(qint64 nowSeconds, GroupForm form, GroupUnit unit) const;
    void Clear();

    // The rule's numbers in the unit's own terms (knots, or m/s).
    struct Thresholds {
        double perMps;     // the unit's value of 1 m/s
        double calmBelow;  // 1 kt, 0.5 m/s
        double gustOver;   // 10 kt, 5 m/s
        double variableAt; // 3 kt, 1.5 m/s
        double changeAt;   // 10 kt, 5 m/s (a discontinuity)
        int top;           // 99, 49: P99KT, P49MPS above
        const char* suffix;
    };
    static const Thresholds& ThresholdsOf(GroupUnit unit);
    // Whole units, half up, and the "P99" form above the top; two digits.
    static QString SpeedDigits(double value, const Thresholds& t);
    // The nearest ten degrees as three digits, north 360.
    static int RoundDirection(double degrees);

private:
    struct Slot {
        qint64 t = 0;
        bool used = false;
        bool failed = false;
        bool data = false; // holds readings (good when not failed)
        double speed = 0.0;
        bool hasDirection = false;
        double x = 0.0; // the second's mean unit vector (sine, cosine of the direction)
        double y = 0.0;
    };
    std::array<Slot, Span + 3> pRing{};
    std::optional<qint64> pNewest;

    const Slot* At(qint64 t) const;
};

} // namespace wind
