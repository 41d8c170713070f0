// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/HistoryRows.h"

#include <QVector>

#include <functional>
#include <optional>

// The standard 10-minute record of wind-resource practice, made from the minute rows of its
// block (the seconds are long gone by the time a survey is read):
// - mean: the mean of the good seconds' means; sigma: their population standard deviation,
//   from the minute rows' sums of speed and speed²; ti = sigma / mean (none in a calm);
// - gust: the highest 3-second mean; max / min: the highest / lowest single reading;
// - direction: the vector mean of the minutes' mean directions, each weighed by its good
//   seconds and its steadiness (the length of its mean unit vector), so it equals the mean of
//   the seconds' unit vectors;
// - good: seconds that count (passed or suspect) with readings; suspect (marked, counted in
//   good); failed (kept out of every figure).
// A minute written before the history kept sums (upgraded from the first format) gives no
// sigma; its good seconds are taken as its readings, at most 60 (a cautious guess: a board
// sends at least one reading a second while it is connected).
struct TenMinuteRecord {
    static constexpr qint64 Span = 600;
    // A block is recovered when at least this many of its 600 seconds are good.
    static constexpr int RecoveredSeconds = 540;

    qint64 t = 0; // the block's first second, UTC, a multiple of 600
    std::optional<double> mean, sigma, ti, gust, max, min, direction;
    int good = 0;
    int suspect = 0;
    int failed = 0;
    int minutes = 0;       // minute rows in the block
    bool sumsKnown = true; // every minute row had its sums
    bool complete = true;  // the block has ended (false for the block still running)
    // Σ v³ over the good seconds' means, m³/s³ (from the sums; mean³ × good when unknown).
    double sumCubes = 0.0;

    bool Recovered() const { return good >= RecoveredSeconds; }
};

// A block being folded (outside the folder: a nested class's member defaults are not usable
// by std::optional until the enclosing class is complete).
struct TenMinuteBlock {
    TenMinuteRecord record;
    SpeedSums sums;
    double weightedMean = 0.0; // Σ minute mean × its good seconds, for rows without sums
    double dirX = 0.0, dirY = 0.0;
    bool hasDirection = false;
};

// Folds minute rows, oldest first, into 10-minute records; each block is handed on when a row
// of a later block arrives, and the last at Finish().
class TenMinuteFolder {
public:
    explicit TenMinuteFolder(std::function<void(const TenMinuteRecord&)> fn) : pFn(std::move(fn)) {}
    void Add(const MinuteRow& row);
    void Finish();

private:
    std::function<void(const TenMinuteRecord&)> pFn;
    std::optional<TenMinuteBlock> pOpen;
};

// The records of minute rows (oldest first), as TenMinuteFolder makes them.
QVector<TenMinuteRecord> TenMinuteRecords(const QVector<MinuteRow>& rows);
