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
    if (pOpen && second < pOpen->t) {
        // The clock stepped back: start afresh; the store merges rows it already holds.
        pOpen.reset();
        pOpenMinute.reset();
        pMinuteSeconds.clear();
    }
    CloseBefore(timeMs);
    if (!pOpen) {
        pOpen = WindSecond{};
        pOpen->t = second;
    }
    if (!pOpenMinute)
        pOpenMinute = FloorDiv(second, 60) * 60;
    pOpen->Add(speedMps, directionDegrees);
}

void HistoryAggregator::CloseBefore(qint64 nowMs) {
    const qint64 second = FloorDiv(nowMs, 1000);
    if (pOpen && pOpen->t < second)
        CloseSecond();
    if (pOpenMinute && *pOpenMinute < FloorDiv(second, 60) * 60)
        CloseMinute();
}

void HistoryAggregator::CloseSecond() {
    pDone.seconds.append(*pOpen);
    pMinuteSeconds.append(*pOpen);
    pOpen.reset();
    if (pOpenMinute && pMinuteSeconds.last().t >= *pOpenMinute + 60) {
        // The second belongs to a later minute: the open minute is over.
        const WindSecond later = pMinuteSeconds.takeLast();
        CloseMinute();
        pMinuteSeconds.append(later);
        pOpenMinute = FloorDiv(later.t, 60) * 60;
    }
}

void HistoryAggregator::CloseMinute() {
    const qint64 first = *pOpenMinute;
    const auto lookup = [this](qint64 t) -> const WindSecond* {
        for (const WindSecond& s : pMinuteSeconds) {
            if (s.t == t)
                return &s;
        }
        return nullptr;
    };
    MinuteRow row;
    row.t = first;
    row.summary = WindSummary::Of(first, first + 59, lookup);
    if (row.summary.readings > 0)
        pDone.minutes.append(row);
    // Keep the last two seconds for the next minute's first gust windows.
    QVector<WindSecond> keep;
    for (const WindSecond& s : pMinuteSeconds) {
        if (s.t >= first + 58 && s.t < first + 60)
            keep.append(s);
    }
    pMinuteSeconds = keep;
    pOpenMinute.reset();
}

HistoryBatch HistoryAggregator::Take() {
    HistoryBatch out;
    std::swap(out, pDone);
    return out;
}
