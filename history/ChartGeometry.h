#pragma once
#include "history/ChartSample.h"
#include "history/TimeAxis.h"

#include <QVector>

#include <optional>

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
};

// Columns with no gap between them: a chart draws each run as one line and one band.
using ChartRun = QVector<ChartColumn>;

namespace ChartGeometry {

// Seconds of silence between two samples beyond which the chart breaks: two sample steps, and
// never less than 10 s (a board at one line a second skips a second now and then).
qint64 GapAfter(qint64 step);
// The series as runs of pixel columns on the axis; samples outside it are left out.
QVector<ChartRun> Columns(const ChartSeries& series, const TimeAxis& axis);
// The column under pixel x (within `reach` pixels), for the hover read-out.
std::optional<ChartColumn> Nearest(const QVector<ChartRun>& runs, double x, double reach = 6.0);
// The highest value a speed chart must show (gusts included), m/s.
double Highest(const QVector<ChartRun>& runs);

} // namespace ChartGeometry
