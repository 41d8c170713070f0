// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/TenMinuteRecord.h"

#include "wind/Calm.h"

#include <algorithm>
#include <cmath>

namespace {

qint64 BlockOf(qint64 t) {
    const qint64 span = TenMinuteRecord::Span;
    return t >= 0 ? (t / span) * span : -((-t + span - 1) / span) * span;
}

std::optional<double> Larger(std::optional<double> a, std::optional<double> b) {
    if (!a)
        return b;
    return b ? std::max(*a, *b) : a;
}

std::optional<double> Smaller(std::optional<double> a, std::optional<double> b) {
    if (!a)
        return b;
    return b ? std::min(*a, *b) : a;
}

} // namespace

void TenMinuteFolder::Add(const MinuteRow& row) {
    const qint64 block = BlockOf(row.t);
    if (pOpen && pOpen->record.t != block)
        Finish();
    if (!pOpen) {
        pOpen.emplace();
        pOpen->record.t = block;
    }
    TenMinuteBlock& o = *pOpen;
    TenMinuteRecord& r = o.record;
    const WindSummary& s = row.summary;
    ++r.minutes;
    r.suspect += row.suspectSeconds;
    r.failed += row.failedSeconds;
    const int good = row.sums ? int(row.sums->seconds) : std::clamp(s.readings, 0, 60);
    r.good += good;
    if (row.sums) {
        o.sums.Add(*row.sums);
    } else {
        r.sumsKnown = false;
        const double m = s.mean.value_or(0.0);
        r.sumCubes += m * m * m * good;
    }
    o.weightedMean += s.mean.value_or(0.0) * good;
    r.gust = Larger(r.gust, s.gust);
    r.max = Larger(r.max, s.max);
    r.min = Smaller(r.min, s.min);
    if (s.direction) {
        const double weight = good * s.steadiness.value_or(1.0);
        o.dirX += weight * std::sin(*s.direction * M_PI / 180.0);
        o.dirY += weight * std::cos(*s.direction * M_PI / 180.0);
        o.hasDirection = true;
    }
}

void TenMinuteFolder::Finish() {
    if (!pOpen)
        return;
    TenMinuteBlock& o = *pOpen;
    TenMinuteRecord& r = o.record;
    r.sumCubes += o.sums.sum3;
    if (r.good > 0) {
        // With every row's sums the mean is exact; otherwise the rows' means weighed alike.
        r.mean = r.sumsKnown ? o.sums.sum / double(o.sums.seconds) : o.weightedMean / r.good;
        if (r.sumsKnown)
            r.sigma = o.sums.StandardDeviation();
        if (r.sigma && *r.mean >= wind::CalmBelowMps)
            r.ti = *r.sigma / *r.mean;
    }
    if (o.hasDirection && (o.dirX != 0.0 || o.dirY != 0.0)) {
        double d = std::atan2(o.dirX, o.dirY) * 180.0 / M_PI;
        if (d < 0.0)
            d += 360.0;
        r.direction = d >= 360.0 ? 0.0 : d;
    }
    pFn(r);
    pOpen.reset();
}

QVector<TenMinuteRecord> TenMinuteRecords(const QVector<MinuteRow>& rows) {
    QVector<TenMinuteRecord> out;
    TenMinuteFolder folder([&out](const TenMinuteRecord& r) { out.append(r); });
    for (const MinuteRow& row : rows)
        folder.Add(row);
    folder.Finish();
    return out;
}
