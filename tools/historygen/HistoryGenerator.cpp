// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryGenerator.h"

#include "history/HistoryStore.h"

#include <QRandomGenerator>

#include <cmath>

namespace {

// The slow part of the wind: weather systems (a random walk pulled back to a climate mean)
// and the daily rhythm, per minute.
class WindClimate {
public:
    explicit WindClimate(quint32 seed) : pRandom(seed) {}

    // Mean speed (m/s) and direction (degrees) for the minute starting at t.
    void Step(qint64 t, double& speed, double& direction) {
        pSystem += 0.02 * (4.5 - pSystem) + 0.08 * Normal();
        pSystem = std::clamp(pSystem, 0.0, 20.0);
        pVeer += 0.4 * Normal() + (pSystem > 8.0 ? 0.3 : 0.0);
        const double hour = std::fmod(double(t) / 3600.0, 24.0);
        const double daily = 1.0 + 0.35 * std::sin((hour - 9.0) / 24.0 * 2.0 * M_PI);
        speed = std::max(0.0, pSystem * daily + 0.4 * Normal());
        direction = std::fmod(240.0 + pVeer + 3.0 * Normal() + 3600.0, 360.0);
    }
    double Normal() {
        // Box-Muller: enough for made-up wind.
        const double u = std::max(1e-12, pRandom.generateDouble());
        const double v = pRandom.generateDouble();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
    }
    double Uniform() { return pRandom.generateDouble(); }

private:
    QRandomGenerator pRandom;
    double pSystem = 4.5;
    double pVeer = 0.0;
};

// Whether the program was running at t: short outages every few weeks and one week off.
bool Running(qint64 t, qint64 start) {
    const qint64 day = (t - start) / 86400;
    if (day >= 100 && day < 107)
        return false; // away for a week
    const qint64 hourOfRun = (t - start) / 3600;
    return hourOfRun % 500 >= 6; // six hours off every ~3 weeks
}

} // namespace

HistoryGeneratorResult GenerateHistory(const QString& path, const HistoryGeneratorOptions& o) {
    HistoryGeneratorResult result;
    HistoryStore store;
    const HistoryStore::Result opened = store.Open(path, true, false);
    if (!opened.Ok()) {
        result.error = opened.detail;
        return result;
    }
    WindClimate climate(o.seed);
    const qint64 end = (o.end / 60) * 60;
    const qint64 start = end - qint64(o.days) * 86400;
    const qint64 secondsFrom = end - qint64(o.secondDays) * 86400;
    HistoryBatch batch;
    for (qint64 m = start; m < end; m += 60) {
        double speed = 0.0;
        double direction = 0.0;
        climate.Step(m, speed, direction);
        if (!Running(m, start))
            continue;
        // The sums of the minute's seconds: from the seconds where they are written, else of
        // seconds around the mean with a turbulence of 12 % (plus a little in light air).
        SpeedSums sums;
        if (m >= secondsFrom) {
            // Seconds of this minute around its mean, with gusts; the minute row from them.
            for (int s = 0; s < 60; ++s) {
                WindSecond w;
                w.t = m + s;
                const double gusty = speed * (1.0 + 0.25 * climate.Normal());
                const double dir = direction + 8.0 * climate.Normal();
                w.Add(std::max(0.0, gusty), int(std::lround(dir + 360.0)) % 360);
                batch.seconds.append(w);
                sums.Add(w.Mean());
            }
        } else {
            const double sigma = 0.12 * speed + 0.1;
            sums = SpeedSums{60, 60 * speed, 60 * (speed * speed + sigma * sigma),
                             60 * (speed * speed * speed + 3 * speed * sigma * sigma)};
        }
        MinuteRow row;
        row.t = m;
        WindSummary& s = row.summary;
        s.mean = speed;
        s.gust = speed * (1.3 + 0.3 * climate.Uniform());
        s.lull = speed * (0.4 + 0.3 * climate.Uniform());
        s.max = *s.gust * 1.1;
        s.min = *s.lull * 0.9;
        if (speed >= 0.3) {
            s.direction = direction;
            s.steadiness = 0.7 + 0.29 * climate.Uniform();
        }
        s.readings = 60;
        s.secondsWithReadings = 60;
        row.sums = sums;
        batch.minutes.append(row);
        if (batch.minutes.size() >= 1440) {
            const HistoryStore::Result w = store.Write(batch);
            if (!w.Ok()) {
                result.error = w.detail;
                return result;
            }
            result.minutes += batch.minutes.size();
            result.seconds += batch.seconds.size();
            batch = HistoryBatch{};
        }
    }
    const HistoryStore::Result w = store.Write(batch);
    if (!w.Ok())
        result.error = w.detail;
    result.minutes += batch.minutes.size();
    result.seconds += batch.seconds.size();
    return result;
}
