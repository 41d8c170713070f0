// SPDX-License-Identifier: GPL-3.0-or-later
#include "wind/MetarWind.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace wind {
namespace {

constexpr double KnotsPerMps = 3600.0 / 1852.0;
// Comparisons "at or above" a rule's number allow for the rounding of a unit's conversion.
constexpr double Slack = 1e-9;

// A discontinuity needs this much good data before the change and this long after it.
constexpr int ChangeBefore = 120;
constexpr int ChangeBeforeNeeded = 60;
constexpr int ChangeLasting = 120;
constexpr double ChangeDegrees = 30.0;
constexpr double VariableDegrees = 60.0;
constexpr double AllRoundDegrees = 180.0;

size_t SlotOf(qint64 t, size_t size) {
    const qint64 n = qint64(size);
    return size_t(((t % n) + n) % n);
}

double Degrees(double x, double y) {
    double d = std::atan2(x, y) * 180.0 / M_PI;
    if (d < 0)
        d += 360.0;
    return d >= 360.0 ? d - 360.0 : d;
}

// The smaller angle between two directions, 0..180.
double Apart(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// Running sums over the period's seconds, so any span's mean costs two look-ups.
struct Prefix {
    std::vector<int> good, withDirection;
    std::vector<double> speed, x, y;

    explicit Prefix(size_t n)
        : good(n + 1, 0), withDirection(n + 1, 0), speed(n + 1, 0.0), x(n + 1, 0.0), y(n + 1, 0.0) {
    }

    struct Mean {
        int seconds = 0;
        double speed = 0.0;
        int directionSeconds = 0;
        double direction = 0.0;
    };
    // The means over [a, b).
    Mean Over(size_t a, size_t b) const {
        Mean m;
        m.seconds = good[b] - good[a];
        if (m.seconds > 0)
            m.speed = (speed[b] - speed[a]) / m.seconds;
        m.directionSeconds = withDirection[b] - withDirection[a];
        if (m.directionSeconds > 0)
            m.direction = Degrees(x[b] - x[a], y[b] - y[a]);
        return m;
    }
};

} // namespace

const MetarWind::Thresholds& MetarWind::ThresholdsOf(GroupUnit unit) {
    static const Thresholds knots{KnotsPerMps, 1.0, 10.0, 3.0, 10.0, 99, "KT"};
    static const Thresholds mps{1.0, 0.5, 5.0, 1.5, 5.0, 49, "MPS"};
    return unit == GroupUnit::Knots ? knots : mps;
}

QString MetarWind::SpeedDigits(double value, const Thresholds& t) {
    const double whole = std::floor(std::max(0.0, value) + 0.5);
    if (whole > t.top)
        return QStringLiteral("P%1").arg(t.top);
    return QStringLiteral("%1").arg(int(whole), 2, 10, QLatin1Char('0'));
}

int MetarWind::RoundDirection(double degrees) {
    int d = int(std::floor(degrees / 10.0 + 0.5)) * 10;
    d = ((d % 360) + 360) % 360;
    return d == 0 ? 360 : d;
}

void MetarWind::Add(const WindSecond& second) {
    if (pNewest && second.t < *pNewest - Span) {
        Clear(); // the clock stepped back: what the ring holds is from another time
    }
    Slot& slot = pRing[SlotOf(second.t, pRing.size())];
    slot = Slot{};
    slot.t = second.t;
    slot.used = true;
    slot.failed = second.Failed();
    slot.data = !second.Empty() || second.failedReadings > 0;
    if (!slot.failed && !second.Empty()) {
        slot.speed = second.Mean();
        const bool directionUsable =
            second.qc.direction != QcFlag::Fail && second.qc.direction != QcFlag::Missing;
        const double length = std::hypot(second.dirSin, second.dirCos);
        // A second without wind has no direction, whatever the vane said.
        if (directionUsable && second.dirN > 0 && slot.speed > 0.0 && length > 1e-9) {
            slot.hasDirection = true;
            slot.x = second.dirSin / length;
            slot.y = second.dirCos / length;
        }
    }
    if (!pNewest || second.t > *pNewest)
        pNewest = second.t;
}

void MetarWind::Clear() {
    pRing.fill(Slot{});
    pNewest.reset();
}

const MetarWind::Slot* MetarWind::At(qint64 t) const {
    const Slot& slot = pRing[SlotOf(t, pRing.size())];
    return slot.used && slot.t == t ? &slot : nullptr;
}

WindGroup MetarWind::Group(qint64 nowSeconds, GroupForm form, GroupUnit unit) const {
    const Thresholds& th = ThresholdsOf(unit);
    WindGroup g;
    const qint64 end =
        pNewest && *pNewest <= nowSeconds + 1 && *pNewest >= nowSeconds - 5 ? *pNewest : nowSeconds;
    const qint64 start = end - Span + 1;
    const size_t n = Span;

    // The seconds of the ten minutes, and which count as good: a good second, or a short
    // silence between two good ones.
    std::array<const Slot*, Span> seconds{};
    for (size_t i = 0; i < n; ++i) {
        const Slot* s = At(start + qint64(i));
        seconds[i] = s && s->data ? s : nullptr;
    }
    const auto good = [&seconds](size_t i) { return seconds[i] && !seconds[i]->failed; };
    std::array<bool, Span> covered{};
    {
        std::optional<size_t> previous; // the last second with data
        for (size_t i = 0; i < n; ++i) {
            if (!seconds[i])
                continue;
            covered[i] = good(i);
            if (previous && good(*previous) && good(i) && i - *previous <= 3)
                for (size_t j = *previous + 1; j < i; ++j)
                    covered[j] = true;
            previous = i;
        }
    }
    Prefix sums(n);
    std::vector<int> coveredSum(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        const bool ok = good(i);
        sums.good[i + 1] = sums.good[i] + (ok ? 1 : 0);
        sums.speed[i + 1] = sums.speed[i] + (ok ? seconds[i]->speed : 0.0);
        const bool dir = ok && seconds[i]->hasDirection;
        sums.withDirection[i + 1] = sums.withDirection[i] + (dir ? 1 : 0);
        sums.x[i + 1] = sums.x[i] + (dir ? seconds[i]->x : 0.0);
        sums.y[i + 1] = sums.y[i] + (dir ? seconds[i]->y : 0.0);
        coveredSum[i + 1] = coveredSum[i] + (covered[i] ? 1 : 0);
    }

    // A discontinuity: the change point whose before and after differ most, among those whose
    // change held for two minutes and still holds.
    const double changeMps = th.changeAt / th.perMps;
    size_t period = 0;
    double bestScore = 0.0;
    for (size_t c = ChangeBeforeNeeded; c + ChangeLasting <= n; ++c) {
        const Prefix::Mean before = sums.Over(c >= ChangeBefore ? c - ChangeBefore : 0, c);
        const Prefix::Mean after = sums.Over(c, n);
        const Prefix::Mean first = sums.Over(c, c + ChangeLasting);
        if (before.seconds < ChangeBeforeNeeded || first.seconds < ChangeLasting / 2)
            continue;
        double score = 0.0;
        const double up = std::min(after.speed, first.speed) - before.speed;
        const double down = before.speed - std::max(after.speed, first.speed);
        const double speedChange = std::max(up, down);
        if (speedChange >= changeMps - Slack)
            score = speedChange / changeMps;
        if (before.directionSeconds >= ChangeBeforeNeeded / 2 &&
            first.directionSeconds >= ChangeLasting / 4 &&
            std::max(before.speed, after.speed) >= changeMps - Slack) {
            const double turn = std::min(Apart(before.direction, after.direction),
                                         Apart(before.direction, first.direction));
            if (turn >= ChangeDegrees - Slack)
                score = std::max(score, turn / ChangeDegrees);
        }
        if (score > 0.0 && score >= bestScore) {
            bestScore = score;
            period = c;
        }
    }
    if (bestScore > 0.0)
        g.discontinuityAt = start + qint64(period);

    const size_t meanFrom = form == GroupForm::Local ? std::max(period, n - LocalSpan) : period;
    g.from = start + qint64(meanFrom);
    g.to = end;
    g.goodShare = double(coveredSum[n] - coveredSum[meanFrom]) / double(n - meanFrom);
    const Prefix::Mean mean = sums.Over(meanFrom, n);
    const QString suffix = QString::fromLatin1(th.suffix);
    if (g.goodShare < GoodShareNeeded - Slack || mean.seconds == 0) {
        g.text = QStringLiteral("/////") + suffix;
        return g;
    }
    g.missing = false;
    g.meanMps = mean.speed;

    // The 3-s running means of the period: the gust, and the directions whose spread is the
    // variation. A window counts with two of its three seconds good, as the live gust does.
    std::vector<double> directions;
    directions.reserve(n);
    for (size_t i = period + 2; i < n; ++i) {
        const Prefix::Mean w = sums.Over(i - 2, i + 1);
        if (w.seconds >= 2 && (!g.maxGustMps || w.speed > *g.maxGustMps))
            g.maxGustMps = w.speed;
        if (w.directionSeconds >= 2)
            directions.push_back(w.direction);
    }
    std::optional<double> counterClockwise, clockwise;
    if (directions.size() >= 2) {
        std::sort(directions.begin(), directions.end());
        double widest = 360.0 - (directions.back() - directions.front());
        size_t after = 0; // the direction after the widest gap: the arc's counter-clockwise end
        for (size_t i = 1; i < directions.size(); ++i) {
            const double gap = directions[i] - directions[i - 1];
            if (gap > widest) {
                widest = gap;
                after = i;
            }
        }
        g.variationDegrees = 360.0 - widest;
        counterClockwise = directions[after];
        clockwise = directions[after == 0 ? directions.size() - 1 : after - 1];
    }

    const double meanUnits = mean.speed * th.perMps;
    if (meanUnits < th.calmBelow - Slack) {
        g.calm = true;
        g.text = QStringLiteral("00000") + suffix;
        return g;
    }
    QString gust;
    if (g.maxGustMps && (*g.maxGustMps - mean.speed) * th.perMps >= th.gustOver - Slack) {
        g.gustMps = g.maxGustMps;
        gust = QStringLiteral("G") + SpeedDigits(*g.gustMps * th.perMps, th);
    }
    const QString speed = SpeedDigits(meanUnits, th) + gust + suffix;
    const bool wide = g.variationDegrees >= VariableDegrees - Slack;
    if (g.variationDegrees >= AllRoundDegrees - Slack ||
        (wide && meanUnits < th.variableAt - Slack)) {
        g.variable = true;
        g.text = QStringLiteral("VRB") + speed;
        return g;
    }
    if (mean.directionSeconds == 0) {
        g.text = QStringLiteral("///") + speed; // wind without a vane
        return g;
    }
    g.direction = mean.direction;
    g.reportedDirection = RoundDirection(mean.direction);
    g.text = QStringLiteral("%1").arg(g.reportedDirection, 3, 10, QLatin1Char('0')) + speed;
    if (wide && counterClockwise && clockwise) {
        g.extremeFrom = RoundDirection(*counterClockwise);
        g.extremeTo = RoundDirection(*clockwise);
        g.text += QStringLiteral(" %1V%2")
                      .arg(*g.extremeFrom, 3, 10, QLatin1Char('0'))
                      .arg(*g.extremeTo, 3, 10, QLatin1Char('0'));
    }
    return g;
}

} // namespace wind
