// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QVector>

#include <array>

// The counts behind a wind rose: 16 direction sectors (sector 0 centred on north) by speed
// class, and the calms. Class k holds speeds from edges[k] up to edges[k + 1] (the last class
// has no top); speeds below the calm limit (wind::CalmBelowMps) are calms whatever their direction;
// readings with no direction and no calm are not counted.
class WindRoseBins {
public:
    static constexpr int Sectors = 16;

    // Class edges in m/s, rising; the first is where class 0 starts (at least the calm limit).
    explicit WindRoseBins(QVector<double> edges = BeaufortEdges());
    // Beaufort bands: forces 1-2, 3, 4, 5, 6, 7 and above.
    static QVector<double> BeaufortEdges();
    static int SectorOf(double directionDegrees);

    void Add(double speedMps, double directionDegrees); // NaN direction: no direction
    void Clear();

    int Classes() const { return static_cast<int>(pEdges.size()); }
    double Edge(int klass) const { return pEdges[klass]; }
    long long Count(int sector, int klass) const { return pCounts[sector][klass]; }
    long long SectorTotal(int sector) const;
    long long Calms() const { return pCalms; }
    long long Total() const { return pTotal; }
    // Percent of the total (calms included).
    double Percent(long long count) const { return pTotal > 0 ? 100.0 * count / pTotal : 0.0; }

private:
    QVector<double> pEdges;
    std::array<QVector<long long>, Sectors> pCounts;
    long long pCalms = 0;
    long long pTotal = 0;
};
