// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryAggregator.h"

namespace {

qint64 FloorDiv(qint64 a, qint64 b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

void HistoryAggregator::Add(qint64 timeMs, double speedMps, std::optional<int> directionDegrees) {
    if (!(speedMps >= 0.0) || speedMps > 1000.0)
        return;
    const qint64 second = FloorDiv(timeMs, 1000);
    if (open && second < open->t) {
        // The clock stepped back: start afresh; the store merges rows it already holds.
        open.reset();
        openMinute.reset();
        minuteSeconds.clear();
    }
    CloseBefore(timeMs);
    if (!open) {
        open = WindSecond{};
        open->t = second;
    }
    if (!openMinute)
        openMinute = FloorDiv(second, 60) * 60;
    open->Add(speedMps, directionDegrees);
}

void HistoryAggregator::CloseBefore(qint64 nowMs) {
    const qint64 second = FloorDiv(nowMs, 1000);
    if (open && open->t < second)
        CloseSecond();
    if (openMinute && *openMinute < FloorDiv(second, 60) * 60)
        CloseMinute();
}

void HistoryAggregator::CloseSecond() {
    done.seconds.append(*open);
    minuteSeconds.append(*open);
    open.reset();
    if (openMinute && minuteSeconds.last().t >= *openMinute + 60) {
        // The second belongs to a later minute: the open minute is over.
        const WindSecond later = minuteSeconds.takeLast();
        CloseMinute();
        minuteSeconds.append(later);
        openMinute = FloorDiv(later.t, 60) * 60;
    }
}

void HistoryAggregator::CloseMinute() {
    const qint64 first = *openMinute;
    const auto lookup = [this](qint64 t) -> const WindSecond* {
        for (const WindSecond& s : minuteSeconds) {
            if (s.t == t)
                return &s;
        }
        return nullptr;
    };
    MinuteRow row;
    row.t = first;
    row.summary = WindSummary::Of(first, first + 59, lookup);
    if (row.summary.readings > 0)
        done.minutes.append(row);
    // Keep the last two seconds for the next minute's first gust windows.
    QVector<WindSecond> keep;
    for (const WindSecond& s : minuteSeconds) {
        if (s.t >= first + 58 && s.t < first + 60)
            keep.append(s);
    }
    minuteSeconds = keep;
    openMinute.reset();
}

HistoryBatch HistoryAggregator::Take() {
    HistoryBatch out;
    std::swap(out, done);
    return out;
}
