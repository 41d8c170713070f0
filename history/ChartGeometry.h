// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/ChartSample.h"
#include "history/TimeAxis.h"

#include <QRect>
#include <QVector>

#include <optional>
#include <utility>

// One pixel column of a chart: the samples that fall in it merged into one min/max pair of
// the mean, their mean, the highest gust and the vector-mean direction. Values in m/s.
struct ChartColumn {
    int x = 0;
    qint64 t = 0; // start of the first sample in the column
    double mean = 0.0;
    double low = 0.0;
    double high = 0.0;
    std::optional<double> gust;
    std::optional<double> direction;
    int suspectSeconds = 0; // of the samples in the column
    int failedSeconds = 0;
};

// Columns with no gap between them: a chart draws each run as one line and one band.
using ChartRun = QVector<ChartColumn>;

namespace ChartGeometry {

// Seconds of silence between two samples beyond which the chart breaks: two sample steps, and
// never less than 10 s (a board at one line a second skips a second now and then).
qint64 GapAfter(qint64 step);
// The series as runs of pixel columns on the axis; samples outside it are left out.
QVector<ChartRun> Columns(const ChartSeries& series, const TimeAxis& axis);
// The pixel columns holding failed seconds (figures or not), left to right, each once.
QVector<int> FailedColumns(const ChartSeries& series, const TimeAxis& axis);
// The stretches [from, to) of pixels over suspect columns, each at least `least` pixels wide
// about its column so a lone suspect second shows, neighbours joined.
QVector<std::pair<int, int>> SuspectSpans(const QVector<ChartRun>& runs, int least = 5);
// The column under pixel x (within `reach` pixels), for the hover read-out.
std::optional<ChartColumn> Nearest(const QVector<ChartRun>& runs, double x, double reach = 6.0);
// The highest value a speed chart must show (gusts included), m/s.
double Highest(const QVector<ChartRun>& runs);
// The speed chart's scale for its highest value and the alarm speed (both in the user's unit).
// The alarm line is kept in sight only when the wind comes near it (within half again of the
// highest value), and then never on the top border: a quarter step of room at least. Nor does
// the wind run along the top border (a steady wind of exactly a round value).
ValueScale SpeedScale(double highest, std::optional<double> alarm, int maxTicks = 5);
// Where the hover read-out of `size` goes for pixel column x: beside the hover line (to its
// right, else to its left), at the top of the plot, and always inside the plot so it never
// covers the labels in the margins.
QRect ReadOutBox(const QRect& plot, int x, const QSize& size);

} // namespace ChartGeometry
