// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/HistoryRows.h"

#include <optional>

// Turns closed seconds (the station's, with their quality verdict) into seconds rows and minute
// rows. Plain code, bounded: it holds the closed seconds of the pOpen minute (plus two before
// it, for the gust windows that cross the minute's start) until Take hands the finished rows
// on. Readings can be given instead (a tool or a test without a station): they are gathered
// into seconds that pass.
class HistoryAggregator {
public:
    // How long after a minute's end its last seconds may still arrive: the station hands a
    // second over once the next one can tell a spike.
    static constexpr qint64 HandOverDelayMs = 5000;

    // One closed second, in time order.
    void AddSecond(const WindSecond& second);
    void Add(qint64 timeMs, double speedMps, std::optional<int> directionDegrees);
    // Closes the pOpen second (of readings) when it lies before nowMs's second, and the pOpen
    // minute when it lies before nowMs's minute (a silence, or the end of the run when nowMs is
    // far ahead), allowing handed-over seconds their delay.
    void CloseBefore(qint64 nowMs);
    // The rows finished since the last call.
    HistoryBatch Take();

private:
    void CloseMinute();

    std::optional<WindSecond> pOpen; // of readings
    std::optional<qint64> pOpenMinute;
    std::optional<qint64> pLastSecond;
    QVector<WindSecond> pMinuteSeconds;
    HistoryBatch pDone;
    bool pHandedOver = false; // seconds come from the station, a moment after they end
};
