// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/WindSecond.h"

#include <QHash>
#include <QVector>

#include <optional>

// The wind of a span of whole seconds as the networks ask for it, in m/s: the mean, the highest
// and lowest 3-second running mean (the WMO gust and lull) with the direction the gust came from,
// and the vector-mean direction. Computed by the same rules as the history's summaries.
struct WindSpan {
    std::optional<double> mean;
    std::optional<double> gust;
    std::optional<double> gustDirection;
    std::optional<double> lull;
    // The speed-weighted vector mean of the seconds with moving air; absent when every second
    // was calm or the vane gave none.
    std::optional<double> direction;
    qint64 newest = 0; // the last second of the span that had readings
    bool Empty() const { return !mean.has_value(); }
};

// Seconds rows of the history, looked up by their second, failed ones left out. Plain code,
// for the networks and tests.
class UploadWind {
public:
    UploadWind() = default;
    explicit UploadWind(const QVector<WindSecond>& rows);
    void Add(const WindSecond& row);
    bool Empty() const { return pRows.isEmpty(); }
    // The newest second with readings in [first, last]; nullopt when none.
    std::optional<qint64> Newest(qint64 first, qint64 last) const;
    WindSpan Span(qint64 first, qint64 last) const;

private:
    const WindSecond* At(qint64 t) const;
    std::optional<double> MovingDirection(qint64 first, qint64 last) const;
    QHash<qint64, WindSecond> pRows;
};
