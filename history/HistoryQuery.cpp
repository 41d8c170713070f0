// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryQuery.h"

#include "history/HistoryRecorder.h"
#include "wind/CompassPoints.h"

#include <QFile>

#include <cmath>
#include <sys/stat.h>

namespace {

qint64 Align(qint64 t, qint64 step) {
    return t >= 0 ? (t / step) * step : -((-t + step - 1) / step) * step;
}

std::optional<double> Direction(double x, double y, int n) {
    if (n <= 0 || std::hypot(x, y) < 1e-9 * n)
        return std::nullopt;
    return wind::BearingOf(x, y);
}

// What of a second goes into figures: nothing of a failed one (none), the speed alone of one
// whose direction failed.
std::optional<WindSecond> Usable(const WindSecond& s) {
    if (SecondFailed(s))
        return std::nullopt;
    WindSecond u = s;
    if (s.qc.direction == wind::QcFlag::Fail || s.qc.direction == wind::QcFlag::Missing) {
        u.dirSin = u.dirCos = 0.0;
        u.dirN = 0;
    }
    return u;
}

// Builds samples of `step` seconds from seconds rows arriving oldest first, with the 3-second
// gust and lull of each second by the same rule as the live figures (two of three seconds).
// Failed seconds are counted in their sample and left out of its figures; a step that held
// only failed seconds becomes an unusable sample (its counts, no figures).
class SecondsReducer {
public:
    explicit SecondsReducer(qint64 step) : pStep(step) { pSeries.step = step; }

    // A second before the range: only feeds the first gust windows.
    void Prime(const WindSecond& s) {
        if (const std::optional<WindSecond> u = Usable(s)) {
            pPrev2 = pPrev1;
            pPrev1 = *u;
        }
    }

    void Add(const WindSecond& row) {
        const std::optional<WindSecond> usable = Usable(row);
        if (!usable) {
            Failed(row.t);
            return;
        }
        const WindSecond& s = *usable;
        if (s.n <= 0)
            return;
        // The 3-second window ending at s.t, from the two rows before it when they are close.
        double sum = s.sum;
        int n = s.n;
        int filled = 1;
        for (const WindSecond& p : {pPrev2, pPrev1}) {
            if (p.n > 0 && p.t >= s.t - 2 && p.t < s.t) {
                sum += p.sum;
                n += p.n;
                ++filled;
            }
        }
        pPrev2 = pPrev1;
        pPrev1 = s;
        std::optional<double> window;
        if (filled >= 2)
            window = sum / n;

        const qint64 start = Align(s.t, pStep);
        if (!pOpen || pOpen->t != start) {
            Close();
            pOpen = ChartSample{};
            pOpen->t = start;
            pOpen->span = pStep;
            pOpen->meanLow = pOpen->meanHigh = s.Mean();
            pMeanSum = pX = pY = 0.0;
            pSeconds = pDirSeconds = 0;
            if (pPending && pPending->t == start) {
                pOpen->failedSeconds = pPending->failedSeconds;
                pPending.reset();
            }
            FlushPending();
        }
        pOpen->suspectSeconds += SecondSuspect(s) ? 1 : 0;
        const double mean = s.Mean();
        pMeanSum += mean;
        ++pSeconds;
        pOpen->meanLow = std::min(pOpen->meanLow, mean);
        pOpen->meanHigh = std::max(pOpen->meanHigh, mean);
        if (window) {
            pOpen->gust = pOpen->gust ? std::max(*pOpen->gust, *window) : *window;
            pOpen->lull = pOpen->lull ? std::min(*pOpen->lull, *window) : *window;
        }
        if (s.dirN > 0) {
            pX += s.dirSin / s.dirN;
            pY += s.dirCos / s.dirN;
            ++pDirSeconds;
        }
    }

    ChartSeries Finish() {
        Close();
        FlushPending();
        return std::move(pSeries);
    }

private:
    void Failed(qint64 t) {
        const qint64 start = Align(t, pStep);
        if (pOpen && pOpen->t == start) {
            ++pOpen->failedSeconds;
            return;
        }
        if (pPending && pPending->t != start)
            FlushPending();
        if (!pPending) {
            pPending = ChartSample{};
            pPending->t = start;
            pPending->span = pStep;
        }
        ++pPending->failedSeconds;
    }
    // A step of failed seconds that no good second joined.
    void FlushPending() {
        if (!pPending)
            return;
        pSeries.unusable.append(*pPending);
        pPending.reset();
    }

    void Close() {
        if (!pOpen)
            return;
        pOpen->mean = pMeanSum / pSeconds;
        pOpen->direction = Direction(pX, pY, pDirSeconds);
        pSeries.samples.append(*pOpen);
        pOpen.reset();
    }

    qint64 pStep;
    ChartSeries pSeries;
    std::optional<ChartSample> pOpen;
    std::optional<ChartSample> pPending; // failed seconds of a step after the open one
    WindSecond pPrev1;
    WindSecond pPrev2;
    double pMeanSum = 0.0, pX = 0.0, pY = 0.0;
    int pSeconds = 0, pDirSeconds = 0;
};

qint64 StepFor(qint64 span, int columns, qint64 least) {
    if (columns < 1)
        columns = 1;
    const qint64 step = (span + columns - 1) / columns;
    return std::max(least, ((step + least - 1) / least) * least);
}

} // namespace

HistoryQuery::HistoryQuery(const QString& path) : pPath(path) {}

bool HistoryQuery::Ready() {
    struct stat info {};
    if (::stat(QFile::encodeName(pPath).constData(), &info) != 0) {
        pStore.Close();
        return false;
    }
    if (pStore.IsOpen() && quint64(info.st_ino) == pInode)
        return true;
    pInode = quint64(info.st_ino);
    return pStore.Open(pPath, false, false).Ok();
}

void HistoryQuery::ReadFailed() {
    // A damaged file is news for the program recording it, which moves it aside at once
    // rather than writing on into it.
    if (pStore.LastFailureDamaged())
        HistoryRecorder::FileFoundDamaged(pPath);
    pStore.Close(); // opened afresh next time
}

bool HistoryQuery::UseSeconds(qint64 from, qint64 to) {
    if (to - from > SecondsUpTo)
        return false;
    const std::optional<qint64> oldest = pStore.OldestSecond();
    if (!oldest || *oldest >= to)
        return false;
    if (*oldest <= from)
        return true;
    // The range reaches back before the kept seconds: the minutes do better when they go
    // back further (a young history has nothing older than its seconds).
    const std::optional<qint64> oldestMinute = pStore.OldestMinute();
    return !oldestMinute || *oldestMinute >= *oldest - 60;
}

ChartSeries HistoryQuery::FromSeconds(const QVector<WindSecond>& rows, qint64 step) {
    SecondsReducer reducer(std::max<qint64>(1, step));
    for (const WindSecond& s : rows)
        reducer.Add(s);
    return reducer.Finish();
}

ChartSeries HistoryQuery::Series(qint64 from, qint64 to, int columns) {
    if (to <= from || !Ready())
        return {};
    if (UseSeconds(from, to)) {
        const qint64 step = StepFor(to - from, columns, 1);
        SecondsReducer reducer(step);
        // Two seconds before the range feed the first gust windows.
        if (!pStore.ForEachSecond(Align(from, step) - 2, to, [&](const WindSecond& s) {
                if (s.t >= Align(from, step))
                    reducer.Add(s);
                else
                    reducer.Prime(s);
            }))
            ReadFailed();
        return reducer.Finish();
    }
    ChartSeries series;
    series.fromMinutes = true;
    series.step = StepFor(to - from, columns, 60);
    if (series.step > 3600)
        series.step = StepFor(to - from, columns, 3600); // whole hours: the hour rows
    const bool read = pStore.ForEachMinuteBucket(
        Align(from, series.step), to, series.step, [&](const HistoryStore::MinuteBucket& b) {
            series.samples.append(FromBucket(b, series.step));
        });
    if (!read)
        ReadFailed();
    return series;
}

void HistoryQuery::Rose(qint64 from, qint64 to, WindRoseBins& bins) {
    bins.Clear();
    if (to <= from || !Ready())
        return;
    if (UseSeconds(from, to)) {
        if (!pStore.ForEachSecond(from, to, [&](const WindSecond& row) {
                const std::optional<WindSecond> s = Usable(row);
                if (!s)
                    return; // a failed second is in no figure
                const std::optional<double> dir = Direction(s->dirSin, s->dirCos, s->dirN);
                bins.Add(s->Mean(), dir ? *dir : std::nan(""));
            }))
            ReadFailed();
        return;
    }
    if (!pStore.ForEachMinuteWind(from, to,
                                  [&](double speed, double dir) { bins.Add(speed, dir); }))
        ReadFailed();
}

ChartSample HistoryQuery::FromBucket(const HistoryStore::MinuteBucket& b, qint64 span) {
    ChartSample s;
    s.t = b.t;
    s.span = span;
    s.mean = b.mean;
    s.meanLow = b.meanLow;
    s.meanHigh = b.meanHigh;
    s.gust = b.gust;
    s.lull = b.lull;
    s.direction = Direction(b.dirX, b.dirY, b.dirN);
    s.suspectSeconds = int(b.suspectSeconds);
    s.failedSeconds = int(b.failedSeconds);
    return s;
}
