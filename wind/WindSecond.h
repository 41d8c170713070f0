// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/Quality.h"

#include <QtGlobal>

#include <optional>

// What arrived during one whole second (UTC seconds since 1970): the material of every figure,
// of a seconds row in the store and of a minute row.
struct WindSecond {
    qint64 t = 0;
    double sum = 0.0; // of speeds, m/s
    int n = 0;
    double max = 0.0;
    double min = 0.0;
    double dirSin = 0.0; // sums of the unit vectors of the readings that had a direction
    double dirCos = 0.0;
    int dirN = 0;
    // The quality verdict on this second. A failed second keeps its sums (for counts and the
    // journal) but is left out of every figure: summaries skip it.
    wind::QcVerdict qc;
    int failedReadings = 0; // readings refused one by one (out of range); not in the sums

    void Add(double speedMps, std::optional<int> directionDegrees);
    // Left out of every figure: judged failed (a spike), or every reading of it was refused.
    bool Failed() const {
        return qc.speed == wind::QcFlag::Fail || qc.speed == wind::QcFlag::Missing ||
               (n == 0 && failedReadings > 0);
    }
    double Mean() const { return n > 0 ? sum / n : 0.0; }
    bool Empty() const { return n == 0; }
};
