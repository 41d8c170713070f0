// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/UploadWind.h"

#include "wind/Calm.h"
#include "wind/CompassPoints.h"
#include "wind/WindSummary.h"

#include <cmath>

UploadWind::UploadWind(const QVector<WindSecond>& list) {
    pRows.reserve(list.size());
    for (const WindSecond& row : list)
        Add(row);
}

void UploadWind::Add(const WindSecond& row) {
    // An interval uses its good seconds: a failed one (a spike, a reading out of range) is
    // left out of every figure sent, as if nothing had arrived in it; suspect ones count.
    const bool failed = row.qc.speed == wind::QcFlag::Fail || row.qc.speed == wind::QcFlag::Missing;
    if (!row.Empty() && !failed)
        pRows.insert(row.t, row);
}

const WindSecond* UploadWind::At(qint64 t) const {
    const auto it = pRows.constFind(t);
    return it == pRows.constEnd() ? nullptr : &it.value();
}

std::optional<qint64> UploadWind::Newest(qint64 first, qint64 last) const {
    for (qint64 t = last; t >= first; --t)
        if (At(t))
            return t;
    return std::nullopt;
}

std::optional<double> UploadWind::MovingDirection(qint64 first, qint64 last) const {
    // Each second that had moving air counts with its vane's mean direction, weighed by its
    // mean speed: the vane of a calm (which points anywhere) has no say, and a strong minute
    // outweighs a light one.
    double x = 0.0, y = 0.0;
    bool moving = false;
    for (qint64 t = first; t <= last; ++t) {
        const WindSecond* ws = At(t);
        if (!ws || ws->dirN == 0 || ws->Mean() < wind::CalmBelowMps)
            continue;
        x += ws->Mean() * ws->dirSin / ws->dirN;
        y += ws->Mean() * ws->dirCos / ws->dirN;
        moving = true;
    }
    if (!moving || std::hypot(x, y) < 1e-9)
        return std::nullopt;
    return wind::BearingOf(x, y);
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
    span.direction = MovingDirection(first, last);
    // The gust's direction, where the summary found its gust; none in a calm.
    if (s.gust && *s.mean >= wind::CalmBelowMps) {
        span.gustDirection = s.gustDirection;
    }
    return span;
}
