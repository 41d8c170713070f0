// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryAggregator.h"

#include <algorithm>

namespace {

qint64 FloorDiv(qint64 a, qint64 b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

void HistoryAggregator::Add(qint64 timeMs, double speedMps, std::optional<int> directionDegrees) {
    if (!(speedMps >= 0.0) || speedMps > 1000.0)
        return;
    const qint64 second = FloorDiv(timeMs, 1000);
    if (pOpen && second < pOpen->t)
        pOpen.reset(); // the clock stepped back: AddSecond starts afresh with the next second
    if (pOpen && pOpen->t < second) {
        const WindSecond closed = *pOpen;
        pOpen.reset();
        AddSecond(closed);
        pHandedOver = false;
    }
    if (!pOpen) {
        pOpen = WindSecond{};
        pOpen->t = second;
    }
    pOpen->Add(speedMps, directionDegrees);
}

void HistoryAggregator::AddSecond(const WindSecond& second) {
    pHandedOver = true;
    if (pLastSecond && second.t <= *pLastSecond) {
        // The clock stepped back (or a second came twice): start afresh; the store merges rows
        // it already holds.
        pOpenMinute.reset();
        pMinuteSeconds.clear();
    }
    pLastSecond = second.t;
    const qint64 minute = FloorDiv(second.t, 60) * 60;
    if (pOpenMinute && *pOpenMinute != minute)
        CloseMinute();
    if (!pOpenMinute) {
        pOpenMinute = minute;
        // A second later than the hand-over delay reopens its closed minute: the seconds kept
        // from it were written with its row and must not count twice (the store merges the
        // late part into that row).
        pMinuteSeconds.erase(
            std::remove_if(pMinuteSeconds.begin(), pMinuteSeconds.end(),
                           [minute](const WindSecond& s) { return s.t >= minute; }),
            pMinuteSeconds.end());
    }
    pDone.seconds.append(second);
    pMinuteSeconds.append(second);
}

void HistoryAggregator::CloseBefore(qint64 nowMs) {
    const qint64 second = FloorDiv(nowMs, 1000);
    if (pOpen && pOpen->t < second) {
        const WindSecond closed = *pOpen;
        pOpen.reset();
        AddSecond(closed);
        pHandedOver = false;
    }
    const qint64 delayed = pHandedOver ? FloorDiv(nowMs - HandOverDelayMs, 1000) : second;
    if (pOpenMinute && *pOpenMinute < FloorDiv(delayed, 60) * 60)
        CloseMinute();
}

void HistoryAggregator::CloseMinute() {
    const qint64 first = *pOpenMinute;
    const MinuteRow row = MinuteRow::Of(first, pMinuteSeconds);
    // A minute without a good reading has no row: its failed seconds stay in the seconds rows.
    if (row.summary.readings > 0)
        pDone.minutes.append(row);
    // Keep the last two seconds for the next minute's first gust windows.
    QVector<WindSecond> keep;
    for (const WindSecond& s : std::as_const(pMinuteSeconds)) {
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
