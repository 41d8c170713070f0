// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;

double Wrap360(double degrees) {
    const double wrapped = std::fmod(degrees, 360.0);
    return wrapped < 0 ? wrapped + 360.0 : wrapped;
}

} // namespace

WindModel::WindModel(quint32 seed) : pRandom(seed) {
    pMean = pMeanTarget = Uniform(4.0, 14.0);
    pSpeed = pMean;
    pPrevailing = pDirection = Uniform(0.0, 360.0);
}

double WindModel::Uniform(double low, double high) {
    // Drawn by hand rather than with std::uniform_real_distribution, whose results may differ
    // between standard libraries: a seed must give the same wind everywhere.
    return low + (high - low) * (double(pRandom()) / 4294967296.0);
}

double WindModel::Normal() {
    // Box-Muller, for the same reason.
    const double u1 = 1.0 - Uniform(0.0, 1.0); // (0, 1]
    const double u2 = Uniform(0.0, 1.0);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * Pi * u2);
}

void WindModel::Advance(double seconds) {
    // Long steps (a slow rate) are taken in pieces so the processes stay smooth.
    while (seconds > 0) {
        const double dt = std::min(seconds, 0.25);
        seconds -= dt;

        // Now and then the weather changes: a new mean wind to drift towards, calm included.
        if (Uniform(0.0, 1.0) < dt / 90.0)
            pMeanTarget = std::max(0.0, Uniform(-3.0, 22.0));
        pMean += (pMeanTarget - pMean) * dt / 40.0 + 0.4 * std::sqrt(dt) * Normal();
        pMean = std::clamp(pMean, 0.0, 60.0);

        // Turbulence: a fast mean-reverting wobble (about 1.5 s) whose spread, about 10 % of
        // the mean wind, grows with it.
        const double spread = 0.1 * pMean + 0.3;
        pTurbulence += -pTurbulence * dt / 1.5 + 1.15 * spread * std::sqrt(dt) * Normal();

        // Gusts start at random, more often in a stronger wind.
        if (pMean > 1.0 && Uniform(0.0, 1.0) < dt * (0.02 + pMean / 400.0))
            pGusts.append({0.0, pMean * Uniform(0.2, 0.6) + Uniform(0.0, 2.0), Uniform(1.0, 3.0),
                           Uniform(2.0, 8.0)});
        for (Gust& gust : pGusts)
            gust.age += dt;
        pGusts.erase(std::remove_if(pGusts.begin(), pGusts.end(),
                                    [](const Gust& g) { return g.age > g.rise + 6 * g.decay; }),
                     pGusts.end());

        pSpeed = std::max(0.0, pMean + pTurbulence + GustSpeed());

        // The prevailing direction turns slowly; the vane swings about it, more in light air.
        pPrevailing = Wrap360(pPrevailing + 1.5 * std::sqrt(dt) * Normal());
        double offset = pDirection - pPrevailing;
        offset -= 360.0 * std::round(offset / 360.0);
        const double swing = 6.0 + 30.0 / (1.0 + pSpeed);
        offset += -offset * dt / 3.0 + swing * std::sqrt(dt) * Normal();
        pDirection = Wrap360(pPrevailing + offset);
    }
}

double WindModel::GustSpeed() const {
    double total = 0;
    for (const Gust& gust : pGusts) {
        total += gust.age < gust.rise ? gust.peak * gust.age / gust.rise
                                      : gust.peak * std::exp(-(gust.age - gust.rise) / gust.decay);
    }
    return total;
}

qint32 WindModel::RotorPeriodMs(double rotorFactor) const {
    const double period = pSpeed > 0 ? 1000.0 * rotorFactor / pSpeed : LongestPeriodMs;
    return qint32(std::clamp(std::round(period), 1.0, double(LongestPeriodMs)));
}

qint32 WindModel::VaneCount() const {
    // 0..359 degrees span the counts 50..972; the last degree before north reads full scale.
    const double count = VaneNorth + std::min(pDirection, 359.0) / 359.0 * (VaneFull - VaneNorth);
    return qint32(std::lround(count));
}
