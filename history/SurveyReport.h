// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/SurveyMath.h"
#include "history/TenMinuteRecord.h"

#include <QString>
#include <QVector>

#include <optional>
#include <utility>
#include <vector>

// What a site survey is read with besides the records: heights, the shear exponent, the air,
// a turbine's power curve and, optionally, a second height's 10-minute means.
struct SurveyOptions {
    static constexpr double DefaultShear = 1.0 / 7.0;
    double measurementHeight = 10.0;  // m above ground (the anemometer)
    double hubHeight = 0.0;           // m above ground; 0 or less: the measurement height
    std::optional<double> shear;      // α; absent: measured from the second height, else 1/7
    double elevation = 0.0;           // the site's height above sea level, m
    std::optional<double> airDensity; // kg/m³; absent: the standard atmosphere at `elevation`
    survey::PowerCurve powerCurve;    // empty: no energy figures
    // Another anemometer's 10-minute means (block start in UTC seconds, m/s) at secondHeight.
    double secondHeight = 0.0;
    std::vector<std::pair<qint64, double>> secondSeries;
};

// Reads a second height's series: lines of a time (UTC seconds, or ISO 8601 date and time,
// UTC unless it carries an offset) and a speed in m/s, comma, semicolon or tab between; other
// lines are skipped. Each time is taken to its 10-minute block. At most MaxSecondSeries lines.
inline constexpr int MaxSecondSeries = 200000;
std::optional<std::vector<std::pair<qint64, double>>> ParseSecondSeries(const QString& text,
                                                                        QString* error);

// The survey of a range, from its 10-minute records. Figures of speed come from the recovered
// records only (at least 90 % good seconds), so a block half lost to a restart does not weigh
// like a whole one; the recovery itself counts every block of the range that has ended.
struct SurveyReport {
    qint64 from = 0, to = 0; // the blocks surveyed: [from, to), multiples of 600

    // Data recovery.
    struct Recovery {
        QString month;     // "2026-03" (local time); empty for the whole range
        int expected = 0;  // ended blocks in the range
        int withData = 0;  // of which have a record
        int recovered = 0; // of which have >= 90 % good seconds
        double Share() const { return expected > 0 ? double(recovered) / expected : 0.0; }
    };
    Recovery overall;
    QVector<Recovery> months;

    // At the measurement height, over the recovered records.
    double airDensity = survey::StandardAirDensity;
    bool airDensityGiven = false;
    int records = 0;     // recovered records used
    int calmRecords = 0; // of which with a mean of 0 (left out of the fits)
    double meanSpeed = 0.0;
    std::optional<survey::Weibull> mle, empirical;
    struct Bin {
        double from = 0.0; // m/s; the bin is [from, from + 1)
        int count = 0;
        double share = 0.0;
        double mleShare = 0.0, empiricalShare = 0.0; // the fits' shares of the same bin
    };
    QVector<Bin> histogram;
    std::optional<double> powerDensitySeconds; // ½ρ⟨v³⟩ over the good seconds, W/m²
    double powerDensityMeans = 0.0;            // ½ρ⟨v³⟩ over the 10-minute means
    std::optional<double> powerDensityFitted;  // ½ρc³Γ(1+3/k) of the maximum-likelihood fit

    // Sixteen sectors of 22.5°, the first centred on north: shares of time and of energy (Σv³).
    struct Sector {
        double centre = 0.0;
        int count = 0;
        double timeShare = 0.0, energyShare = 0.0, meanSpeed = 0.0;
    };
    QVector<Sector> rose;

    // Turbulence per 1 m/s bin centred on whole speeds ([V - 0.5, V + 0.5)).
    struct TurbulenceBin {
        double centre = 0.0;
        int count = 0;
        double meanTi = 0.0, p90Ti = 0.0;
        double p90Sigma = 0.0;
        double iecA = 0.0, iecB = 0.0, iecC = 0.0; // σ₁ / V of each category at the centre
    };
    QVector<TurbulenceBin> turbulence;
    // The mildest category ("C", "B", "A") whose curve lies above the 90 % quantile of every bin
    // of at least MinTurbulenceRecords records from 5 m/s up; "above A"; empty with no such bin.
    static constexpr int MinTurbulenceRecords = 10;
    QString turbulenceCategory;

    // At the hub height.
    double measurementHeight = 0.0, hubHeight = 0.0;
    double shear = SurveyOptions::DefaultShear;
    bool shearMeasured = false;
    int shearPairs = 0; // concurrent recovered blocks the measured exponent rests on
    bool shearGiven = false;
    double hubMeanSpeed = 0.0;
    std::optional<survey::Weibull> hubMle;
    std::optional<double> hubPowerDensity; // the good seconds' ⟨v³⟩ carried to the hub, W/m²

    // The turbine's annual energy, from the recovered records carried to the hub (hours of a
    // mean year in each 1 m/s bin), and from the hub's fitted distribution.
    struct EnergyBin {
        double from = 0.0;
        double hours = 0.0;
        double powerKw = 0.0; // the mean power of the bin's records
        double energyKwh = 0.0;
    };
    bool hasPowerCurve = false;
    double ratedKw = 0.0;
    QVector<EnergyBin> energy;
    double annualEnergyKwh = 0.0;
    double capacityFactor = 0.0;
    std::optional<double> weibullAnnualEnergyKwh;
};

// The survey of [from, to) (taken out to whole blocks) from its records (oldest first); blocks
// that end after `now` are not counted in the recovery.
SurveyReport MakeSurvey(const QVector<TenMinuteRecord>& records, qint64 from, qint64 to, qint64 now,
                        const SurveyOptions& options);
