// SPDX-License-Identifier: GPL-3.0-or-later
#include "wind/WindTrend.h"

#include <algorithm>
#include <cmath>

namespace wind {

namespace {

constexpr double kRad = M_PI / 180.0;
// Below these the figures say too little: a trend needs a third of the window's in, an
// oscillation a clear repeat (autocorrelation) and a swing worth naming.
constexpr double kMinCoverage = 1.0 / 3.0;
constexpr double kMinRepeat = 0.5;
constexpr double kMinAmplitude = 3.0;   // degrees
constexpr double kMinShift = 5.0;       // degrees over the window
constexpr double kSteadyMps = 0.25;     // m/s per hour: "steady" below (about 0.5 kn/h)
constexpr double kSteadyDegrees = 10.0; // degrees per hour: "steady direction" below

double Wrap180(double d) {
    d = std::fmod(d + 180.0, 360.0);
    if (d < 0)
        d += 360.0;
    return d - 180.0;
}

struct Fit {
    double slope = 0.0, intercept = 0.0, r2 = 0.0;
    bool ok = false;
};

// Least squares of y on the slot index over the in where y is a number.
Fit LinearFit(const std::vector<double>& y) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        if (std::isnan(y[i]))
            continue;
        const double x = double(i);
        n += 1;
        sx += x;
        sy += y[i];
        sxx += x * x;
        sxy += x * y[i];
        syy += y[i] * y[i];
    }
    Fit f;
    const double vx = n * sxx - sx * sx;
    if (n < 3 || vx <= 0)
        return f;
    f.slope = (n * sxy - sx * sy) / vx;
    f.intercept = (sy - f.slope * sx) / n;
    const double vy = n * syy - sy * sy;
    f.r2 = vy > 0 ? (n * sxy - sx * sy) * (n * sxy - sx * sy) / (vx * vy) : 1.0;
    f.ok = true;
    return f;
}

// Each direction made continuous with the one before it (350, 10 -> 350, 370).
std::vector<double> Unwrap(const std::vector<double>& dirs) {
    std::vector<double> out(dirs.size(), std::nan(""));
    std::optional<double> last;
    for (size_t i = 0; i < dirs.size(); ++i) {
        if (std::isnan(dirs[i]))
            continue;
        out[i] = last ? *last + Wrap180(dirs[i] - *last) : dirs[i];
        last = out[i];
    }
    return out;
}

// The mean of each run of `length` slots (NaN where fewer than half of them have a value).
std::vector<double> RunningMean(const std::vector<double>& y, size_t length) {
    std::vector<double> out;
    if (length < 2 || length > y.size())
        return out;
    for (size_t i = 0; i + length <= y.size(); ++i) {
        double s = 0;
        size_t n = 0;
        for (size_t k = i; k < i + length; ++k)
            if (!std::isnan(y[k])) {
                s += y[k];
                ++n;
            }
        out.push_back(2 * n >= length ? s / double(n) : std::nan(""));
    }
    return out;
}

// The normalised autocorrelation of `r` (mean zero) at lag `k`, over pairs with both values.
double AutoCorrelation(const std::vector<double>& r, size_t k, double variance) {
    double s = 0;
    int n = 0;
    for (size_t i = 0; i + k < r.size(); ++i)
        if (!std::isnan(r[i]) && !std::isnan(r[i + k])) {
            s += r[i] * r[i + k];
            ++n;
        }
    return n > 0 && variance > 0 ? s / n / variance : 0.0;
}

// The swing about the direction's line: its period (in) from the first clear peak of the
// autocorrelation after it has gone negative, and its amplitude from the residual's RMS (a
// sine's amplitude is sqrt(2) times its RMS).
void Oscillation(const std::vector<double>& unwrapped, const Fit& fit, double slotMinutes,
                 WindTrend& trend) {
    std::vector<double> r(unwrapped.size(), std::nan(""));
    double ss = 0;
    int n = 0;
    for (size_t i = 0; i < unwrapped.size(); ++i)
        if (!std::isnan(unwrapped[i])) {
            r[i] = unwrapped[i] - (fit.intercept + fit.slope * double(i));
            ss += r[i] * r[i];
            ++n;
        }
    if (n < 6)
        return;
    const double variance = ss / n;
    const double amplitude = std::sqrt(2.0 * variance);
    const size_t maxLag = r.size() / 2;
    std::vector<double> rho(maxLag + 2, 0.0);
    for (size_t k = 1; k <= maxLag + 1 && k < r.size(); ++k)
        rho[k] = AutoCorrelation(r, k, variance);
    bool wentNegative = false;
    for (size_t k = 1; k <= maxLag; ++k) {
        if (rho[k] < 0)
            wentNegative = true;
        if (!wentNegative || rho[k] < kMinRepeat || rho[k] < rho[k - 1] || rho[k] < rho[k + 1])
            continue;
        // A parabola through the peak and its neighbours places it between in.
        const double denom = rho[k - 1] - 2 * rho[k] + rho[k + 1];
        const double shift = denom != 0 ? 0.5 * (rho[k - 1] - rho[k + 1]) / denom : 0.0;
        if (amplitude >= kMinAmplitude) {
            trend.oscillating = true;
            trend.periodMinutes = (double(k) + std::clamp(shift, -0.5, 0.5)) * slotMinutes;
            trend.amplitude = amplitude;
        }
        return;
    }
}

} // namespace

std::optional<double> YamartinoSpread(double sumSin, double sumCos, int count) {
    if (count <= 0)
        return std::nullopt;
    const double s = sumSin / count;
    const double c = sumCos / count;
    const double e = std::sqrt(std::max(0.0, 1.0 - (s * s + c * c)));
    const double sigma =
        std::asin(std::min(1.0, e)) * (1.0 + (2.0 / std::sqrt(3.0) - 1.0) * e * e * e);
    return sigma / kRad;
}

WindTrend TrendOf(const TrendSlots& in) {
    WindTrend t;
    const size_t count = in.speed.size();
    const double slotMinutes = in.slotSeconds / 60.0;
    t.windowMinutes = int(std::lround(double(count) * slotMinutes));
    if (count == 0)
        return t;
    const auto used = size_t(
        std::count_if(in.speed.begin(), in.speed.end(), [](double v) { return !std::isnan(v); }));
    t.coverage = double(used) / double(count);
    if (in.speedCount > 0)
        t.mean = in.sumSpeed / in.speedCount;
    if (in.dirCount > 0 && (in.sumSin != 0 || in.sumCos != 0)) {
        double d = std::atan2(in.sumSin, in.sumCos) / kRad;
        t.direction = d < 0 ? d + 360.0 : d;
        t.spread = YamartinoSpread(in.sumSin, in.sumCos, in.dirCount);
    }
    if (t.coverage < kMinCoverage)
        return t;
    const double slotsPerHour = 60.0 / slotMinutes;
    const double span = double(count - 1);
    const Fit speedFit = LinearFit(in.speed);
    if (speedFit.ok) {
        t.meanTrend = speedFit.slope * slotsPerHour;
        t.meanChange = speedFit.slope * span;
    }
    const std::vector<double> unwrapped = Unwrap(in.direction);
    const Fit dirFit = LinearFit(unwrapped);
    if (!dirFit.ok)
        return t;
    t.directionTrend = dirFit.slope * slotsPerHour;
    t.directionShift = dirFit.slope * span;
    Oscillation(unwrapped, dirFit, slotMinutes, t);
    Fit lineFit = dirFit;
    if (t.oscillating) {
        // A running mean over one period takes the swing out, leaving the line beneath it
        // (a straight fit through a few swings tilts with where the window cuts them).
        const auto period = size_t(std::lround(*t.periodMinutes / slotMinutes));
        const Fit smoothed = LinearFit(RunningMean(unwrapped, period));
        if (smoothed.ok)
            lineFit = smoothed;
        t.directionTrend = lineFit.slope * slotsPerHour;
        t.directionShift = lineFit.slope * span;
    }
    // The line explains most of the direction's change, or it moves further than a swing
    // about it reaches.
    t.persistent =
        std::abs(*t.directionShift) >= kMinShift &&
        (lineFit.r2 >= 0.5 || (t.oscillating && std::abs(*t.directionShift) >= *t.amplitude));
    return t;
}

void WindTrendSeries::Add(const WindSecond& second) {
    if (second.Failed() || second.Empty())
        return;
    const qint64 start = second.t - ((second.t % SlotSeconds) + SlotSeconds) % SlotSeconds;
    Slot& slot = pSlots[size_t(((start / SlotSeconds) % SlotCount + SlotCount) % SlotCount)];
    if (!slot.used || slot.start != start)
        slot = Slot{start, true};
    slot.sum += second.Mean();
    ++slot.seconds;
    slot.dirSin += second.dirSin;
    slot.dirCos += second.dirCos;
    slot.dirN += second.dirN;
}

WindTrend WindTrendSeries::Trend(qint64 nowSecond, int windowMinutes) const {
    windowMinutes = std::clamp(windowMinutes, 1, MaxMinutes);
    const int count = windowMinutes * 60 / SlotSeconds;
    const qint64 last = nowSecond - ((nowSecond % SlotSeconds) + SlotSeconds) % SlotSeconds;
    TrendSlots in;
    in.slotSeconds = SlotSeconds;
    in.speed.assign(size_t(count), std::nan(""));
    in.direction.assign(size_t(count), std::nan(""));
    for (int i = 0; i < count; ++i) {
        const qint64 start = last - qint64(count - 1 - i) * SlotSeconds;
        const Slot& slot =
            pSlots[size_t(((start / SlotSeconds) % SlotCount + SlotCount) % SlotCount)];
        if (!slot.used || slot.start != start || slot.seconds == 0)
            continue;
        in.speed[size_t(i)] = slot.sum / slot.seconds;
        in.sumSpeed += slot.sum;
        in.speedCount += slot.seconds;
        if (slot.dirN > 0 && (slot.dirSin != 0 || slot.dirCos != 0)) {
            const double d = std::atan2(slot.dirSin, slot.dirCos) / kRad;
            in.direction[size_t(i)] = d < 0 ? d + 360.0 : d;
            in.sumSin += slot.dirSin;
            in.sumCos += slot.dirCos;
            in.dirCount += slot.dirN;
        }
    }
    return TrendOf(in);
}

void WindTrendSeries::Clear() {
    pSlots.fill(Slot{});
}

QStringList TrendWords(const WindTrend& trend, const SpeedUnit& unit) {
    QStringList words;
    if (trend.meanTrend) {
        const double perHour = FromMps(*trend.meanTrend, unit);
        if (std::abs(*trend.meanTrend) < kSteadyMps)
            words << QStringLiteral("steady");
        else
            words << QStringLiteral("%1 %2 %3/h")
                         .arg(perHour > 0 ? QStringLiteral("rising") : QStringLiteral("falling"))
                         .arg(std::abs(perHour), 0, 'f', 1)
                         .arg(QString::fromUtf8(unit.label));
    }
    if (trend.oscillating)
        words << QStringLiteral("oscillating \u00b1%1\u00b0 every %2 min")
                     .arg(std::lround(*trend.amplitude))
                     .arg(std::lround(*trend.periodMinutes));
    if (trend.persistent)
        words << QStringLiteral("persistent %1 %2\u00b0/h")
                     .arg(*trend.directionTrend > 0 ? QStringLiteral("veer")
                                                    : QStringLiteral("back"))
                     .arg(std::lround(std::abs(*trend.directionTrend)));
    else if (!trend.oscillating && trend.directionTrend &&
             std::abs(*trend.directionTrend) < kSteadyDegrees)
        words << QStringLiteral("steady direction");
    return words;
}

} // namespace wind
