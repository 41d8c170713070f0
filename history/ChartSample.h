// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QVector>
#include <QtGlobal>

#include <optional>

// One point of a chart's material: what the store holds for [t, t + span) seconds (UTC), in
// m/s. meanLow / meanHigh are the lowest and highest means of the rows it stands for, so a
// column of pixels can draw its min/max pair.
struct ChartSample {
    qint64 t = 0;
    qint64 span = 1;
    double mean = 0.0;
    double meanLow = 0.0;
    double meanHigh = 0.0;
    std::optional<double> gust;
    std::optional<double> lull;
    std::optional<double> direction; // degrees, vector mean
    // The seconds of the span the station judged suspect (counted in the figures, marked) and
    // failed (left out of them).
    int suspectSeconds = 0;
    int failedSeconds = 0;
};

// Samples of a range, with the spacing beyond which two neighbours have a gap between them.
struct ChartSeries {
    QVector<ChartSample> samples;
    qint64 step = 1;          // nominal seconds between samples
    bool fromMinutes = false; // seconds rows were gone (or the range is long): minute rows
};
