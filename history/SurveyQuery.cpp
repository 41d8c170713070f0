// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/SurveyQuery.h"

#include "history/HistoryStore.h"

#include <QFileInfo>

#include <algorithm>

namespace {

qint64 FloorBlock(qint64 t) {
    const qint64 span = TenMinuteRecord::Span;
    return t >= 0 ? (t / span) * span : -((-t + span - 1) / span) * span;
}

} // namespace

std::optional<QVector<TenMinuteRecord>> SurveyQuery::Records(qint64 from, qint64 to, qint64 now,
                                                             QString* error) {
    QVector<TenMinuteRecord> records;
    if (!QFileInfo::exists(pPath))
        return records;
    HistoryStore store;
    const HistoryStore::Result opened = store.Open(pPath, false, false);
    if (!opened.Ok()) {
        if (error)
            *error = opened.detail;
        return std::nullopt;
    }
    const qint64 first = FloorBlock(from);
    const qint64 end = FloorBlock(to + TenMinuteRecord::Span - 1);
    TenMinuteFolder folder([&](const TenMinuteRecord& r) {
        records.append(r);
        records.last().complete = r.t + TenMinuteRecord::Span <= now;
    });
    std::optional<qint64> lastMinute;
    const bool read = store.ForEachMinute(first, end, [&](const MinuteRow& row) {
        folder.Add(row);
        lastMinute = row.t;
    });
    if (!read) {
        // A file the writer has only just made has no tables yet: nothing recorded.
        if (store.LastError().startsWith(QLatin1String("no such table")))
            return records;
        if (error)
            *error = store.LastError();
        return std::nullopt;
    }
    // The running block's minutes that have no row yet (the current one, or one whose row the
    // writer has still to write), from their seconds.
    qint64 tail = std::max(first, FloorBlock(now) - TenMinuteRecord::Span);
    if (lastMinute)
        tail = std::max(tail, *lastMinute + 60);
    const qint64 tailEnd = std::min(end, now + 1);
    if (tail < tailEnd) {
        QVector<WindSecond> seconds;
        if (!store.ForEachSecond(tail - 2, tailEnd,
                                 [&](const WindSecond& s) { seconds.append(s); })) {
            if (error)
                *error = store.LastError();
            return std::nullopt;
        }
        for (qint64 m = (tail / 60) * 60; m < tailEnd; m += 60) {
            const bool any = std::any_of(seconds.begin(), seconds.end(), [m](const WindSecond& s) {
                return s.t >= m && s.t < m + 60;
            });
            if (!any)
                continue;
            MinuteRow row = MinuteRow::Of(m, seconds);
            if (row.summary.readings > 0 || row.failedSeconds > 0)
                folder.Add(row);
        }
    }
    folder.Finish();
    return records;
}

std::optional<qint64> SurveyQuery::Oldest() {
    if (!QFileInfo::exists(pPath))
        return std::nullopt;
    HistoryStore store;
    if (!store.Open(pPath, false, false).Ok())
        return std::nullopt;
    return store.OldestMinute();
}
