// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/WindSecond.h"
#include "wind/WindSummary.h"

#include <QVector>

#include <optional>

// A second the station judged failed (its speed failed, or every reading of it was refused):
// kept in the seconds rows with its flags, left out of every figure the history computes.
bool SecondFailed(const WindSecond& second);
// A second that counts but is marked: not failed, and its speed or direction suspect (or its
// direction failed, which leaves the direction out).
bool SecondSuspect(const WindSecond& second);

// The sums of a span's good (not failed) seconds with readings, over their per-second means:
// enough for the standard deviation, the turbulence intensity and the power density of any
// span made of whole minutes, long after the seconds are pruned.
struct SpeedSums {
    qint64 seconds = 0; // the seconds summed
    double sum = 0.0;   // m/s
    double sum2 = 0.0;  // (m/s)^2
    double sum3 = 0.0;  // (m/s)^3

    void Add(double mean);
    void Add(const SpeedSums& other);
    // Population standard deviation of the per-second means; none without two seconds.
    std::optional<double> StandardDeviation() const;
};

// One row of the minutes table: the summary of one minute (t = its first second, UTC), made of
// its good seconds only, with the count of suspect and failed seconds in it. `sums` is absent
// for rows whose seconds were gone when the history learnt to keep them.
struct MinuteRow {
    MinuteRow() = default;
    // A row made elsewhere (a generator, a test) from its summary alone: no flagged seconds,
    // sums unknown.
    MinuteRow(qint64 first, const WindSummary& figures) : t(first), summary(figures) {}

    qint64 t = 0;
    WindSummary summary;
    int suspectSeconds = 0;
    int failedSeconds = 0;
    std::optional<SpeedSums> sums;

    // The minute starting at `first` from its seconds (and the two before it, which the first
    // gust windows reach back to), in any order; seconds outside that span are ignored.
    static MinuteRow Of(qint64 first, const QVector<WindSecond>& seconds);
    // Two parts of one minute written by two runs (WindSummary::Merged), counts added; the
    // sums are known only when both parts know theirs.
    static MinuteRow Merged(const MinuteRow& a, const MinuteRow& b);
};

// What the recorder hands to the writer once a second.
struct HistoryBatch {
    QVector<WindSecond> seconds;
    QVector<MinuteRow> minutes;
    bool Empty() const { return seconds.isEmpty() && minutes.isEmpty(); }
};
