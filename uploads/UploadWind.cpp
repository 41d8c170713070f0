// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/UploadWind.h"

#include "wind/Calm.h"
#include "wind/WindSummary.h"

UploadWind::UploadWind(const QVector<WindSecond>& list) {
    rows.reserve(list.size());
    for (const WindSecond& row : list)
        Add(row);
}

void UploadWind::Add(const WindSecond& row) {
    if (!row.Empty())
        rows.insert(row.t, row);
}

const WindSecond* UploadWind::At(qint64 t) const {
    const auto it = rows.constFind(t);
    return it == rows.constEnd() ? nullptr : &it.value();
}

std::optional<qint64> UploadWind::Newest(qint64 first, qint64 last) const {
    for (qint64 t = last; t >= first; --t)
        if (At(t))
            return t;
    return std::nullopt;
}

WindSpan UploadWind::Span(qint64 first, qint64 last) const {
    WindSpan span;
    const WindSummary s = WindSummary::Of(first, last, [this](qint64 t) { return At(t); });
    if (!s.mean)
        return span;
    span.mean = s.mean;
    span.gust = s.gust;
    span.lull = s.lull;
    if (const auto newest = Newest(first, last))
        span.newest = *newest;
    // No direction in a calm, not even the gust's (the summary keeps where its gust lies).
    if (*s.mean >= wind::CalmBelowMps) {
        span.direction = s.direction;
        span.gustDirection = s.gustDirection;
    }
    return span;
}
