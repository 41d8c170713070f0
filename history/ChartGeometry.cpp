// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/ChartGeometry.h"
#include "wind/CompassPoints.h"

#include <algorithm>
#include <cmath>

namespace ChartGeometry {

qint64 GapAfter(qint64 step) {
    // A step of 1 s gives 10 s, and a step of 60 s gives 120 s.
    return std::max<qint64>(2 * step, 10);
}

namespace {

// Accumulates the samples of one column.
struct Merger {
    ChartColumn column;
    double meanSum = 0.0;
    int count = 0;
    double x = 0.0, y = 0.0;
    int dirs = 0;

    // Seeds low and high from the first sample so that the min and max in Add start from real
    // values. The Add call makes count at least 1 for Finish.
    void Start(int px, const ChartSample& s) {
        column = ChartColumn{};
        column.x = px;
        column.t = s.t;
        column.low = s.meanLow;
        column.high = s.meanHigh;
        meanSum = 0.0;
        count = 0;
        x = y = 0.0;
        dirs = 0;
        Add(s);
    }
    void Add(const ChartSample& s) {
        meanSum += s.mean;
        ++count;
        column.low = std::min(column.low, s.meanLow);
        column.high = std::max(column.high, s.meanHigh);
        if (s.gust)
            column.gust = column.gust ? std::max(*column.gust, *s.gust) : *s.gust;
        column.suspectSeconds += s.suspectSeconds;
        column.failedSeconds += s.failedSeconds;
        // Directions are summed as unit vectors, so 350 and 10 average to north rather than 180.
        if (s.direction) {
            const double rad = *s.direction * M_PI / 180.0;
            x += std::sin(rad);
            y += std::cos(rad);
            ++dirs;
        }
    }
    ChartColumn Finish() {
        column.mean = meanSum / count;
        // When the vectors cancel, as 90 and 270 do, the resultant is near zero against the count
        // and the column gets no direction.
        if (dirs > 0 && std::hypot(x, y) > 1e-9 * dirs) {
            column.direction = wind::BearingOf(x, y);
        }
        return column;
    }
};

} // namespace

QVector<ChartRun> Columns(const ChartSeries& series, const TimeAxis& axis) {
    QVector<ChartRun> runs;
    const qint64 gap = GapAfter(series.step);
    Merger merger;
    bool open = false;
    std::optional<qint64> lastT;
    for (const ChartSample& s : series.samples) {
        if (s.t + s.span <= axis.From() || s.t >= axis.To())
            continue;
        // A sample stands at the middle of its span.
        const int px = static_cast<int>(std::floor(axis.X(s.t + s.span / 2.0)));
        // lastT is the previous kept sample. With step 1 and a gap of 10, samples at 100 and 115
        // are 15 s apart and break the line.
        const bool broken = lastT && s.t - *lastT > gap;
        // The open column is closed when the next sample lands in another pixel or comes after a
        // gap.
        if (open && (broken || px != merger.column.x)) {
            if (runs.isEmpty())
                runs.append(ChartRun{});
            runs.last().append(merger.Finish());
            open = false;
        }
        // A gap starts a new run, so the chart does not draw its line across the silence.
        if (broken && !runs.isEmpty() && !runs.last().isEmpty())
            runs.append(ChartRun{});
        if (open) {
            merger.Add(s);
        } else {
            merger.Start(px, s);
            open = true;
        }
        lastT = s.t;
    }
    if (open) {
        if (runs.isEmpty())
            runs.append(ChartRun{});
        runs.last().append(merger.Finish());
    }
    return runs;
}

QVector<int> FailedColumns(const ChartSeries& series, const TimeAxis& axis) {
    QVector<int> columns;
    // Unusable samples are counted too, so failures show even where there are no figures.
    for (const QVector<ChartSample>* samples : {&series.samples, &series.unusable}) {
        for (const ChartSample& s : *samples) {
            if (s.failedSeconds <= 0 || s.t + s.span <= axis.From() || s.t >= axis.To())
                continue;
            const int px = static_cast<int>(std::floor(axis.X(s.t + s.span / 2.0)));
            if (!columns.contains(px))
                columns.append(px);
        }
    }
    std::sort(columns.begin(), columns.end());
    return columns;
}

QVector<std::pair<int, int>> SuspectSpans(const QVector<ChartRun>& runs, int least) {
    QVector<std::pair<int, int>> spans;
    for (const ChartRun& run : runs) {
        for (const ChartColumn& c : run) {
            if (c.suspectSeconds <= 0)
                continue;
            // With least 5, a column at x 100 covers [98, 103).
            const int from = c.x - least / 2;
            const int to = from + std::max(least, 1);
            // Only the last span is checked, so merging relies on the columns arriving left to
            // right. Spans that touch are joined.
            if (!spans.isEmpty() && from <= spans.last().second)
                spans.last().second = std::max(spans.last().second, to);
            else
                spans.append({from, to});
        }
    }
    return spans;
}

std::optional<ChartColumn> Nearest(const QVector<ChartRun>& runs, double x, double reach) {
    std::optional<ChartColumn> best;
    double bestDistance = reach;
    for (const ChartRun& run : runs) {
        for (const ChartColumn& c : run) {
            const double d = std::abs(c.x - x);
            // Using <= lets a later column win a tie, and a column exactly reach pixels away still
            // counts.
            if (d <= bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
    }
    return best;
}

double Highest(const QVector<ChartRun>& runs) {
    double highest = 0.0;
    for (const ChartRun& run : runs) {
        for (const ChartColumn& c : run)
            highest = std::max({highest, c.high, c.gust.value_or(0.0)});
    }
    return highest;
}

ValueScale SpeedScale(double highest, std::optional<double> alarm, int maxTicks) {
    // The alarm is kept in sight only up to one and a half times the highest value: with highest
    // 10, an alarm of 14 is shown and 16 is not.
    const bool showAlarm = alarm && *alarm > 0.0 && *alarm <= highest * 1.5;
    if (showAlarm)
        highest = std::max(highest, *alarm);
    ValueScale scale = ValueScale::For(highest, maxTicks);
    // If the scale ended at top 15 with step 5, an alarm of 14 would lie 1 below the top, under a
    // quarter step of 1.25, so the top would become 20.
    if ((showAlarm && scale.top - *alarm < scale.step / 4.0) ||
        scale.top - highest < scale.step / 10.0)
        scale.top += scale.step;
    return scale;
}

QRect ReadOutBox(const QRect& plot, int x, const QSize& size) {
    constexpr int kBeside = 8;
    int left = x + kBeside;
    // With plot.right() at 500, x at 480 and width 100, a box at 488 would end at 588, so it moves
    // to the left of the line, to 372.
    if (left + size.width() > plot.right())
        left = x - kBeside - size.width();
    // max is applied last, so a box wider than the plot starts at plot.left() + 1.
    left = std::max(plot.left() + 1, std::min(left, plot.right() - size.width()));
    return QRect(QPoint(left, plot.top() + 2), size);
}

} // namespace ChartGeometry
