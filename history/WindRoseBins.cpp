// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/WindRoseBins.h"

#include "wind/Beaufort.h"
#include "wind/Calm.h"

#include <cmath>

WindRoseBins::WindRoseBins(QVector<double> edgeList) : pEdges(std::move(edgeList)) {
    if (pEdges.isEmpty())
        pEdges = BeaufortEdges();
    Clear();
}

QVector<double> WindRoseBins::BeaufortEdges() {
    return {wind::CalmBelowMps,      Beaufort::LowerBound(3), Beaufort::LowerBound(4),
            Beaufort::LowerBound(5), Beaufort::LowerBound(6), Beaufort::LowerBound(7)};
}

int WindRoseBins::SectorOf(double directionDegrees) {
    double d = std::fmod(directionDegrees + 11.25, 360.0);
    if (d < 0.0)
        d += 360.0;
    return static_cast<int>(d / 22.5) % Sectors;
}

void WindRoseBins::Add(double speedMps, double directionDegrees) {
    if (!(speedMps >= 0.0))
        return;
    if (speedMps < wind::CalmBelowMps) {
        ++pCalms;
        ++pTotal;
        return;
    }
    if (std::isnan(directionDegrees) || std::isinf(directionDegrees))
        return;
    int klass = 0;
    for (int k = 1; k < pEdges.size(); ++k) {
        if (speedMps >= pEdges[k])
            klass = k;
    }
    ++pCounts[SectorOf(directionDegrees)][klass];
    ++pTotal;
}

void WindRoseBins::Clear() {
    for (auto& sector : pCounts)
        sector = QVector<long long>(pEdges.size(), 0);
    pCalms = 0;
    pTotal = 0;
}

long long WindRoseBins::SectorTotal(int sector) const {
    long long sum = 0;
    for (long long c : pCounts[sector])
        sum += c;
    return sum;
}
