// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QUrlQuery>

#include <optional>

// The parameters of the history, rose and CSV requests, read and checked before anything
// touches the store: times as UTC seconds since 1970, ISO 8601 (UTC unless a zone is given) or
// relative to now ("-24h", "-10m", "-7d", "-1y", "-90s", "now"); a step in whole seconds; a
// format. Every wrong or absurd value gives a sentence for a 400 answer, never a large read.
namespace web {

struct RangeRequest {
    qint64 from = 0;
    qint64 to = 0;
    qint64 step = 0; // seconds between points; chosen from the span when not given
    bool csv = false;
    QString error; // empty: the request is good
    bool Ok() const { return error.isEmpty(); }
};

// The most points one answer carries, and the longest span a request may name.
constexpr qint64 MaxPoints = 10000;
constexpr qint64 MaxSpanSeconds = 20LL * 366 * 24 * 3600;
// About this many points when the request gives no step.
constexpr qint64 DefaultPoints = 720;

// A time as given in a query, or nothing when it is none of the accepted forms.
std::optional<qint64> ParseTime(const QString& text, qint64 nowSeconds);

// Reads from/to/step/format. `defaultSpan`: the span back from now when `from` is absent.
RangeRequest ParseRange(const QUrlQuery& query, qint64 nowSeconds, qint64 defaultSpan);

// A step for `span` seconds giving about DefaultPoints points, rounded up to a round number
// of seconds (1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min, 1, 2, 3, 6, 12 h, 1 d...).
qint64 ChooseStep(qint64 span);

} // namespace web
