// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QList>
#include <QtGlobal>

#include <random>

// Plausible wind for the simulated board: a mean wind that wanders between calm and a stiff
// breeze, gust bursts that rise in a couple of seconds and die away, short-term turbulence,
// and a vane that wanders around a slowly turning prevailing direction (sometimes across
// north). The same seed gives the same wind.
class WindModel {
public:
    explicit WindModel(quint32 seed);

    // Moves the wind on by `seconds` of simulated time.
    void Advance(double seconds);

    double SpeedMph() const { return pSpeed; }
    double DirectionDegrees() const { return pDirection; }

    // The board's rotor period in ms for the current speed: 1000 * rotorFactor / mph, where
    // rotorFactor is the MPH that one pulse a second means. Calm (no pulses) reads as the
    // board's longest period.
    qint32 RotorPeriodMs(double rotorFactor = 2.5) const;
    // The vane's count for the current direction, 50 at north rising clockwise to 972.
    qint32 VaneCount() const;

    static constexpr qint32 LongestPeriodMs = 65535;
    static constexpr qint32 VaneNorth = 50;
    static constexpr qint32 VaneFull = 972;

private:
    struct Gust {
        double age;   // seconds since it started
        double peak;  // mph added at its height
        double rise;  // seconds to its height
        double decay; // seconds for it to fall to 1/e
    };

    double Uniform(double low, double high);
    double Normal();
    double GustSpeed() const;

    std::mt19937 pRandom;
    double pMeanTarget = 9.0; // mph the mean wind is heading for
    double pMean = 9.0;       // slowly varying base wind, mph
    double pTurbulence = 0.0; // fast fluctuation, mph
    QList<Gust> pGusts;
    double pSpeed = 9.0;
    double pPrevailing = 270.0; // degrees
    double pDirection = 270.0;  // degrees, 0 <= direction < 360
};
