// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/MetarWind.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

#include <optional>

namespace wind {

// One runway (or strip) of the field: its designators ("09/27", "18L/36R", or one end alone,
// "27"), the true heading of its first end, and an optional crosswind limit (m/s). Each end
// faces the heading of the first, turned by 180 degrees for the second.
struct Runway {
    QString name;
    double headingTrue = 0.0; // of the first end, 0 <= h < 360
    std::optional<double> crosswindLimitMps;

    struct End {
        QString designator;
        double headingTrue = 0.0;
    };
    QList<End> Ends() const;
};

// The runways as the setting writes them: "09/27 087 15; 18/36 177", each a designator, the
// first end's true heading in degrees and optionally the crosswind limit in `unit`. Entries
// that cannot be read are left out, each with a sentence in `errors`.
QList<Runway> RunwaysFromText(const QString& text, GroupUnit unit, QStringList* errors = nullptr);
QString RunwaysToText(const QList<Runway>& runways, GroupUnit unit);

// The wind along and across one runway end. Speeds in m/s; the crosswind is signed, positive
// from the right.
struct EndWind {
    QString runway; // the runway's name ("09/27")
    QString designator;
    double headingTrue = 0.0;
    double headingMagnetic = 0.0;
    // Absent in a calm, when the group is missing, or (headwind) when the direction is variable.
    std::optional<double> headwindMps; // negative: tailwind
    std::optional<double> crosswindMps;
    // From the highest 3-s gust of the ten minutes, whether the group reports it or not: a
    // gust under the reporting threshold still blows across.
    std::optional<double> crosswindGustMps;
    QString side;          // "left", "right", "variable" or empty
    bool favoured = false; // the end of its runway with the most headwind
    bool limitExceeded = false;
    std::optional<double> crosswindLimitMps;
};

// Runways whose designators do not fit their heading: a designator is the end's magnetic
// heading in tens of degrees, so one more than 20 degrees off (beyond rounding and an unknown
// variation) is most likely a mistyped heading or the ends the wrong way round, which would
// turn headwind into tailwind. One sentence each; designators without a number are not judged.
QStringList RunwayWarnings(const QList<Runway>& runways, double magneticVariation);

// The ends of every runway against a wind group. With a direction, headwind = V cos(theta) and
// crosswind = V sin(theta), theta = wind direction - end heading (both true). With a variable
// direction the wind may come from either side: the whole speed is the crosswind and no end is
// favoured. `magneticVariation` (degrees, east positive) only gives each end's magnetic heading.
// A limit is exceeded when the mean's or the gust's crosswind reaches it.
QList<EndWind> RunwayWinds(const QList<Runway>& runways, const WindGroup& group,
                           double magneticVariation);

// The share of time each runway's crosswind stays within the usual limits (10.5, 13, 16 and
// 20 kt), and the runways together (the best runway each time), from one mean wind per minute.
// Calm minutes (below 1 kt) are within every limit; minutes with wind but no direction are
// counted apart and left out of the shares.
class CrosswindCoverage {
public:
    static constexpr int Limits = 4;
    static constexpr double LimitKnots[Limits] = {10.5, 13.0, 16.0, 20.0};

    explicit CrosswindCoverage(const QList<Runway>& runways);
    // One minute's mean speed (m/s) and direction (degrees true, NaN: none).
    void Add(double speedMps, double directionDegrees);

    qint64 Minutes() const { return pMinutes; } // counted in the shares
    qint64 Calm() const { return pCalm; }
    qint64 WithoutDirection() const { return pWithoutDirection; }
    // The share (0..1) within limit `limit` for runway `runway`, or for all (runway -1);
    // absent without minutes.
    std::optional<double> Share(int runway, int limit) const;
    std::optional<double> CalmShare() const;
    const QList<Runway>& RunwayList() const { return pRunways; }

private:
    QList<Runway> pRunways;
    QList<std::array<qint64, Limits>> pWithin; // per runway
    std::array<qint64, Limits> pCombined{};
    qint64 pMinutes = 0;
    qint64 pCalm = 0;
    qint64 pWithoutDirection = 0;
    std::vector<double> pSin; // of each runway's heading
    std::vector<double> pCos;
};

} // namespace wind
