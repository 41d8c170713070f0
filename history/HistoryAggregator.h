// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/HistoryRows.h"

#include <optional>

// Turns readings into closed seconds rows and minute rows. Plain code, bounded: it holds the
// open second and the closed seconds of the open minute (plus two before it, for the gust
// windows that cross the minute's start) until Take hands the finished rows on.
class HistoryAggregator {
public:
    void Add(qint64 timeMs, double speedMps, std::optional<int> directionDegrees);
    // Closes the open second when it lies before nowMs's second, and the open minute when it
    // lies before nowMs's minute (a silence, or the end of the run when nowMs is far ahead).
    void CloseBefore(qint64 nowMs);
    // The rows finished since the last call.
    HistoryBatch Take();

private:
    void CloseSecond();
    void CloseMinute();

    std::optional<WindSecond> pOpen;
    std::optional<qint64> pOpenMinute;
    QVector<WindSecond> pMinuteSeconds;
    HistoryBatch pDone;
};
