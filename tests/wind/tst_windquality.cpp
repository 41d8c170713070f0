// SPDX-License-Identifier: GPL-3.0-or-later
// The quality check on known winds: each reading's range, each second's spike, step, flat
// lines, gust factor and calm, the journal's episodes, and a day of ordinary gusty wind that
// must pass throughout.
#include "wind/WindQuality.h"

#include <QtTest>

#include <cmath>
#include <map>
#include <random>

using wind::QcEpisode;
using wind::QcFlag;
using wind::QcSettings;
using wind::QcVerdict;
using wind::WindQuality;

namespace {

// Every time in these tests is an offset from this; Feed turns offset `at` into the millisecond
// stamp (kStart + at) * 1000 + 100.
constexpr qint64 kStart = 1'700'000'000; // UTC seconds, a whole minute
// A Second whose direction is kNone is fed with std::nullopt in place of a vane reading.
constexpr int kNone = -1;

// Seconds of wind: each has its readings (m/s) and one vane direction for all of them.
struct Second {
    int at; // seconds after kStart
    // Each entry becomes one AddReading call, 100 ms after the previous one in the same second.
    QList<double> speeds;
    int direction = 270; // kNone: no direction
};
using Seconds = QList<Second>;

// One second's wanted verdict. The reasons bits are compared through Show, so a mismatch prints
// reason names rather than numbers.
struct Expected {
    int at;
    QcFlag speed;
    QcFlag direction;
    quint16 reasons;
};
using Expectations = QList<Expected>;

// `count` seconds from `from`, one reading each, speed and direction from the functions.
template <typename Speed, typename Direction>
Seconds Run(int from, int count, Speed speed, Direction direction) {
    // The functions get the absolute second, not the index: Run(5, 3, f, g) gives seconds 5, 6 and
    // 7 with speeds f(5), f(6) and f(7).
    Seconds out;
    for (int i = 0; i < count; ++i)
        out.append({from + i, {speed(from + i)}, direction(from + i)});
    return out;
}

Seconds Steady(int from, int count, double speed, int direction = 270) {
    return Run(
        from, count, [=](int) { return speed; }, [=](int) { return direction; });
}

// One second per value, in a row from `from`, vane fixed at 270: Values(0, {5, 5, 30}) puts the 30
// m/s reading at second 2.
Seconds Values(int from, const QList<double>& speeds) {
    Seconds out;
    for (int i = 0; i < speeds.size(); ++i)
        out.append({from + i, {speeds.at(i)}, 270});
    return out;
}

// Feeds the seconds (readings 100 ms apart from the start of each) and a last tick well after
// them; gives every judged second by its time and every episode's sentence in order.
struct Outcome {
    // Keyed by seconds after kStart. A second reported more than once keeps the verdict it was
    // last reported with.
    std::map<qint64, WindSecond> judged;
    QStringList sentences;
    // One verdict per AddReading call, in feeding order.
    QList<QcVerdict> readingVerdicts;
};

Outcome Feed(WindQuality& quality, const Seconds& seconds) {
    Outcome out;
    // Runs after every call to the checker, so the map gathers whatever Judged and Episodes report
    // at each step.
    const auto collect = [&] {
        for (const WindSecond& s : quality.Judged())
            out.judged[s.t - kStart] = s;
        for (const QcEpisode& e : quality.Episodes())
            out.sentences << e.Sentence(quality.Settings().flatMinutes);
    };
    for (const Second& second : seconds) {
        // A second with two readings is fed at 100 and 200 ms past its start, so its readings
        // never cross into the next second.
        qint64 ms = (kStart + second.at) * 1000 + 100;
        for (double speed : second.speeds) {
            out.readingVerdicts << quality.AddReading(
                ms, speed,
                second.direction == kNone ? std::nullopt : std::optional<int>(second.direction));
            collect();
            ms += 100;
        }
    }
    // With no seconds the final tick is measured from second 0.
    const int last = seconds.isEmpty() ? 0 : seconds.constLast().at;
    // The final tick lands NeighbourGapSeconds + 2 past the last second, so seconds still waiting
    // for a following neighbour are judged before the outcome is returned. For a last second of 5,
    // the tick is at (kStart + 5 + NeighbourGapSeconds + 2) * 1000.
    quality.Tick((kStart + last + WindQuality::NeighbourGapSeconds + 2) * 1000);
    collect();
    return out;
}

// Renders a verdict as "speed/direction [reasons]". Comparing these strings compares all three
// fields and keeps failure messages readable.
QString Show(const QcVerdict& v) {
    return QStringLiteral("%1/%2 [%3]")
        .arg(wind::QcFlagName(v.speed), wind::QcFlagName(v.direction),
             wind::QcReasonNames(v.reasons).join(QLatin1Char(',')));
}

// Default settings with the check switched off. The readings and seconds rows expect the calm
// rule, and refusal of readings above 1,000 m/s, to still apply.
QcSettings Off() {
    QcSettings s;
    s.enabled = false;
    return s;
}

// Only the rotor ceiling changes; every other setting keeps its default.
QcSettings WithCeiling(double mps) {
    QcSettings s;
    s.rotorCeilingMps = mps;
    return s;
}

// A day of ordinary gusty wind, as the board would report it: a mean that rises by day and
// falls at night (about 3 to 11 m/s) and wanders, turbulence of about 12 % of the mean with
// a few seconds' memory, gusts that rise in a second or three and die away, and a vane that
// swings about a slowly turning prevailing direction. Speeds go through the board's whole
// millisecond rotor periods, as the sensor makes them. Two readings a second.
class GustyDay {
public:
    // All randomness comes from the seeded std::mt19937, so each seed gives the same day on every
    // run.
    GustyDay(quint32 seed, double meanWind) : pRandom(seed), pMeanWind(meanWind) {}

    // The readings of second `s` (0 to 86,399): speed in m/s and direction in whole degrees.
    QList<std::pair<double, int>> Second(int s) {
        // Two half-second steps, each followed by one reading. A direction that rounds to 360 is
        // reported as 0.
        QList<std::pair<double, int>> readings;
        for (int half = 0; half < 2; ++half) {
            Advance(s + half * 0.5, 0.5);
            readings.append({BoardSpeed(pSpeed), int(std::lround(pDirection)) % 360});
        }
        return readings;
    }

private:
    // mt19937 yields 32-bit values, so dividing by 2^32 gives a value in [0, 1).
    double Uniform() { return double(pRandom()) / 4294967296.0; }
    double Normal() {
        // Box–Muller transform. Taking 1 - Uniform keeps u1 in (0, 1], so the log never sees zero.
        const double u1 = 1.0 - Uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * Uniform());
    }

    void Advance(double t, double dt) {
        // Sine over the day with an amplitude of 0.6 of the mean. For a meanWind of 7 it runs from
        // 2.8 to 11.2 m/s and peaks where t / 86400 - 0.3 = 0.25, at second 47,520.
        const double daily =
            pMeanWind + 0.6 * pMeanWind * std::sin(2.0 * M_PI * (t / 86400.0 - 0.3));
        // Mean-reverting drift with a 1,800 s time constant, so the mean wanders slowly and
        // returns toward the daily curve.
        pWander += -pWander * dt / 1800.0 + 0.02 * std::sqrt(dt) * Normal();
        const double mean = std::max(0.0, daily + pWander);
        // The 0.1 floor keeps some turbulence in still air. At a mean of 10 m/s, sigma is 1.3.
        const double sigma = 0.12 * mean + 0.1;
        // Mean-reverting noise with a 3 s time constant. The sqrt(2 dt / 3) scaling keeps its
        // long-run spread near sigma while it remembers a few seconds.
        pTurbulence += -pTurbulence * dt / 3.0 + sigma * std::sqrt(2.0 * dt / 3.0) * Normal();
        // A new gust starts with probability dt / 150 per step, about one every 150 s. Its peak is
        // 15 to 40 % of the mean, its rise 1 to 3 s and its decay 3 to 8 s.
        if (Uniform() < dt / 150.0)
            pGusts.append({0.0, mean * (0.15 + 0.25 * Uniform()), 1.0 + 2.0 * Uniform(),
                           3.0 + 5.0 * Uniform()});
        double gusts = 0.0;
        for (Gust& g : pGusts) {
            g.age += dt;
            // Linear rise to the peak, then exponential decay.
            gusts += g.age < g.rise ? g.peak * g.age / g.rise
                                    : g.peak * std::exp(-(g.age - g.rise) / g.decay);
        }
        // A gust is dropped once it has decayed for six time constants, when about 0.25 % of its
        // peak is left.
        pGusts.erase(std::remove_if(pGusts.begin(), pGusts.end(),
                                    [](const Gust& g) { return g.age > g.rise + 6 * g.decay; }),
                     pGusts.end());
        pSpeed = std::max(0.0, mean + pTurbulence + gusts);
        // The prevailing direction wanders 0.3 degrees per square root of a second.
        pPrevailing += 0.3 * std::sqrt(dt) * Normal();
        double offset = pDirection - pPrevailing;
        // Wraps the offset into [-180, 180] so that crossing north does not look like a full turn.
        // A direction of 5 against a prevailing 355 gives -350 - 360 * (-1) = 10.
        offset -= 360.0 * std::round(offset / 360.0);
        // The offset relaxes toward the prevailing direction with a 4 s time constant. Its noise
        // is 8 + 20 / (1 + speed) degrees, so the vane swings more in light air: 28 at 0 m/s, 10
        // at 9 m/s.
        offset +=
            -offset * dt / 4.0 + (8.0 + 20.0 / (1.0 + pSpeed)) * std::sqrt(dt / 2.0) * Normal();
        // The double fmod maps negative sums into [0, 360).
        pDirection = std::fmod(std::fmod(pPrevailing + offset, 360.0) + 360.0, 360.0);
    }

    // Through the board: a whole number of milliseconds between pulses of a 2.5 mph rotor,
    // and the sensor's calm below 1 mph.
    static double BoardSpeed(double mps) {
        // 0.44704 m/s per mph.
        const double mph = mps / 0.44704;
        if (mph <= 0.0)
            return 0.0;
        // Example: 10 m/s is 22.37 mph, giving a period of 111.76 rounded to 112 ms. That reads
        // back as 2500 / 112 = 22.32 mph, or 9.979 m/s.
        const double period = std::round(1000.0 * 2.5 / mph);
        // A period above 2,500 ms is below 1 mph and is reported as calm.
        if (period > 2500.0)
            return 0.0;
        return 1000.0 / period * 2.5 * 0.44704;
    }

    // age, rise and decay are in seconds; peak is in m/s.
    struct Gust {
        double age;
        double peak;
        double rise;
        double decay;
    };
    std::mt19937 pRandom;
    double pMeanWind;
    double pWander = 0.0;
    double pTurbulence = 0.0;
    QList<Gust> pGusts;
    double pSpeed = 0.0;
    // The vane starts on the prevailing direction, so the offset begins at zero.
    double pPrevailing = 250.0;
    double pDirection = 250.0;
};

} // namespace

// Lets these types serve as QTest data columns.
Q_DECLARE_METATYPE(Seconds)
Q_DECLARE_METATYPE(Expectations)
Q_DECLARE_METATYPE(QcSettings)

class TstWindQuality : public QObject {
    Q_OBJECT
private slots:
    void rotorCeiling_data();
    void rotorCeiling();
    void readings_data();
    void readings();
    void seconds_data();
    void seconds();
    void episodes_data();
    void episodes();
    void sentences_data();
    void sentences();
    void silentBoardHasItsLastSecondsJudged();
    void gustyDayStaysAllPass_data();
    void gustyDayStaysAllPass();
};

// The ceiling in these rows is factor mph per pulse per second times the pulse rate. For 2.5 at 10
// ms, 2.5 * 100 = 250 mph = 111.76 m/s. A zero factor or a zero period gives 0, which the row
// names take as no ceiling.
void TstWindQuality::rotorCeiling_data() {
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("periodMs");
    QTest::addColumn<double>("mps");
    QTest::newRow("standard rotor at 10 ms") << 2.5 << 10.0 << 111.76;
    QTest::newRow("standard rotor at 1 ms") << 2.5 << 1.0 << 1117.6;
    QTest::newRow("fine rotor at 10 ms") << 1.0 << 10.0 << 44.704;
    QTest::newRow("no factor: no ceiling") << 0.0 << 10.0 << 0.0;
    QTest::newRow("no period: no ceiling") << 2.5 << 0.0 << 0.0;
}

void TstWindQuality::rotorCeiling() {
    QFETCH(double, factor);
    QFETCH(double, periodMs);
    QFETCH(double, mps);
    // Compared within 1e-9 because the mph-to-m/s products are not exact in floating point.
    QVERIFY(std::abs(QcSettings::RotorCeilingMps(factor, periodMs) - mps) < 1e-9);
}

void TstWindQuality::readings_data() {
    QTest::addColumn<QcSettings>("settings");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("speedFlag");
    QTest::addColumn<int>("directionFlag");
    QTest::addColumn<int>("reasons");
    // Flags travel through the data table as int and are cast back with QcFlag(...) in the test.
    const int pass = int(QcFlag::Pass);
    const int fail = int(QcFlag::Fail);
    const int notEvaluated = int(QcFlag::NotEvaluated);
    QTest::newRow("ordinary wind") << QcSettings() << 7.5 << pass << pass << 0;
    QTest::newRow("75 m/s is still plausible") << QcSettings() << 75.0 << pass << pass << 0;
    // 75 passes and 75.01 fails, so the default limit includes 75 m/s itself.
    QTest::newRow("above 75 m/s fails")
        << QcSettings() << 75.01 << fail << fail << int(wind::QcRange);
    // The same 1,117.6 m/s as a 1 ms period in the rotorCeiling rows.
    QTest::newRow("1 ms period at 2.5 mph")
        << QcSettings() << 1117.6 << fail << fail << int(wind::QcRange);
    QTest::newRow("negative fails") << QcSettings() << -0.1 << fail << fail << int(wind::QcRange);
    QTest::newRow("not a number fails")
        << QcSettings() << std::nan("") << fail << fail << int(wind::QcRange);
    // 44.7 passes and 50 fails under a 44.7 ceiling, so the ceiling is inclusive too.
    QTest::newRow("above the rotor's ceiling fails")
        << WithCeiling(44.7) << 50.0 << fail << fail << int(wind::QcRange);
    QTest::newRow("at the rotor's ceiling passes")
        << WithCeiling(44.7) << 44.7 << pass << pass << 0;
    // A calm speed passes; only the direction goes unjudged, with the reason QcCalm.
    QTest::newRow("calm: direction not evaluated")
        << QcSettings() << 0.0 << pass << notEvaluated << int(wind::QcCalm);
    QTest::newRow("check off: 100 m/s passes") << Off() << 100.0 << pass << pass << 0;
    QTest::newRow("check off: calm still not evaluated")
        << Off() << 0.0 << pass << notEvaluated << int(wind::QcCalm);
    // Unlike the 100 m/s row, this reading fails even with the check off.
    QTest::newRow("check off: above 1,000 m/s is no wind")
        << Off() << 1117.6 << fail << fail << int(wind::QcRange);
}

void TstWindQuality::readings() {
    QFETCH(QcSettings, settings);
    QFETCH(double, speed);
    QFETCH(int, speedFlag);
    QFETCH(int, directionFlag);
    QFETCH(int, reasons);
    WindQuality quality(settings);
    // Two good seconds, then the reading in a third beside a good one.
    const Outcome out = Feed(quality, {{0, {5.0}}, {1, {5.0}}, {2, {speed, 5.0}}, {3, {5.0}}});
    const QcVerdict expected{QcFlag(speedFlag), QcFlag(directionFlag), quint16(reasons)};
    QCOMPARE(Show(out.readingVerdicts.at(2)), Show(expected));
    // A refused reading is left out of its second, which keeps its other reading.
    const WindSecond& second = out.judged.at(2);
    // Any speed Fail counts as refusal: the reading is counted in failedReadings, and n and Mean
    // cover only the remaining 5.0.
    const bool refused = QcFlag(speedFlag) == QcFlag::Fail;
    QCOMPARE(second.failedReadings, refused ? 1 : 0);
    QCOMPARE(second.n, refused ? 1 : 2);
    if (refused)
        QCOMPARE(second.Mean(), 5.0);
}

void TstWindQuality::seconds_data() {
    QTest::addColumn<QcSettings>("settings");
    QTest::addColumn<Seconds>("seconds");
    QTest::addColumn<Expectations>("expected");
    const auto P = QcFlag::Pass;
    const auto S = QcFlag::Suspect;
    const auto F = QcFlag::Fail;
    const auto N = QcFlag::NotEvaluated;
    const auto none = quint16(wind::QcNoReason);

    QTest::newRow("steady wind passes")
        << QcSettings() << Steady(0, 20, 5.0)
        << Expectations{{0, P, P, none}, {10, P, P, none}, {19, P, P, none}};
    // Second 3's only reading is refused, so the whole second fails with QcRange while its
    // neighbours still pass.
    QTest::newRow("second of refused readings fails")
        << QcSettings() << Values(0, {5, 5, 5, 100, 5, 5})
        << Expectations{{2, P, P, none}, {3, F, F, wind::QcRange}, {4, P, P, none}};
    // The return to 5 at second 4 is not judged a step back down.
    QTest::newRow("spike up fails, the next second passes")
        << QcSettings() << Values(0, {5, 5, 5, 30, 5, 5})
        << Expectations{{3, F, F, wind::QcSpike}, {4, P, P, none}};
    QTest::newRow("spike down fails") << QcSettings() << Values(0, {30, 30, 30, 5, 30, 30})
                                      << Expectations{{3, F, F, wind::QcSpike}, {4, P, P, none}};
    // A rise that holds is a step rather than a spike. Only the first high second is suspect,
    // speed only, because second 4 matches its neighbour.
    QTest::newRow("25 m/s step is suspect once")
        << QcSettings() << Values(0, {2, 2, 2, 27, 27, 27})
        << Expectations{{3, S, P, wind::QcStep}, {4, P, P, none}};
    // Each jump is 21 m/s, so both rising seconds are suspect steps. Neither is a spike, because
    // the wind stays at 43.
    QTest::newRow("a ramp is steps, not a spike")
        << QcSettings() << Values(0, {0.5, 0.5, 21.5, 43, 43})
        << Expectations{{2, S, P, wind::QcStep}, {3, S, P, wind::QcStep}, {4, P, P, none}};
    // The jump is 20 m/s each way and the second passes, so the step limit is exclusive and this
    // shape is not a spike either.
    QTest::newRow("a step of exactly 20 m/s passes")
        << QcSettings() << Values(0, {5, 5, 25, 5}) << Expectations{{2, P, P, none}};
    // After a 17-second silence the 30 m/s seconds are not compared with the earlier 5 m/s, so no
    // step or spike is found.
    QTest::newRow("no neighbour across a long silence")
        << QcSettings() << (Steady(0, 3, 5.0) + Values(20, {30, 30}))
        << Expectations{{20, P, P, none}, {21, P, P, none}};
    // With the check off, both the 30 m/s spike and the 100 m/s reading pass.
    QTest::newRow("check off: spike and refused second pass")
        << Off() << Values(0, {5, 5, 5, 30, 5, 100, 5})
        << Expectations{{3, P, P, none}, {5, P, P, none}};
    // The vane moves 47 degrees a second, but in calm the direction is still only marked not
    // evaluated.
    QTest::newRow("calm with a swinging vane: direction not evaluated")
        << QcSettings()
        << Run(
               0, 20, [](int) { return 0.0; }, [](int s) { return (s * 47) % 360; })
        << Expectations{{5, P, N, wind::QcCalm}, {15, P, N, wind::QcCalm}};
    QTest::newRow("check off: calm still not evaluated")
        << Off() << Steady(0, 5, 0.0) << Expectations{{2, P, N, wind::QcCalm}};

    // Gust factor: ten minutes at 6 m/s, then three seconds at 18: the window of all three
    // is 2.97 times the mean.
    QTest::newRow("gust factor of 3 is suspect")
        << QcSettings() << (Steady(0, 600, 6.0) + Steady(600, 3, 18.0) + Steady(603, 5, 6.0))
        << Expectations{{601, P, P, none}, {602, S, P, wind::QcGustFactor}, {603, P, P, none}};
    // 7 against 2 m/s is a larger ratio than 18 against 6, yet it passes: the gust factor is left
    // unjudged in light wind.
    QTest::newRow("gust factor in light wind is not judged")
        << QcSettings() << (Steady(0, 600, 2.0) + Steady(600, 3, 7.0) + Steady(603, 5, 2.0))
        << Expectations{{602, P, P, none}};

    // Flat lines over the hour (and the minute under way).
    const int hour = 61 * 60 + 30;
    // 2.2352 m/s is 5 mph, so the rotor reads one constant value. The direction moves between 200
    // and 239, so only speed goes flat, and only after the full span: second 1800 still passes.
    QTest::newRow("frozen rotor for an hour is suspect")
        << QcSettings()
        << Run(
               0, hour, [](int) { return 2.2352; }, [](int s) { return 200 + (s * 7) % 40; })
        << Expectations{{1800, P, P, none}, {hour - 1, S, P, wind::QcFlatSpeed}};
    // A rotor stopped at zero shows only calm, not a stuck rotor.
    QTest::newRow("a rotor stopped in calm is not stuck")
        << QcSettings() << Steady(0, hour, 0.0) << Expectations{{hour - 1, P, N, wind::QcCalm}};
    // Alternating 2.0 and 2.6 m/s is enough change to keep the rotor from looking stuck.
    QTest::newRow("a rotor varying by 0.6 m/s is not stuck")
        << QcSettings()
        << Run(
               0, hour, [](int s) { return s % 2 ? 2.0 : 2.6; }, [](int s) { return s % 40; })
        << Expectations{{hour - 1, P, P, none}};
    QTest::newRow("vane frozen with wind is suspect")
        << QcSettings()
        << Run(
               0, hour, [](int s) { return 5.0 + (s % 5) * 0.4; }, [](int) { return 123; })
        << Expectations{{1800, P, P, none}, {hour - 1, P, S, wind::QcFlatDirection}};
    // 355 and 3 are 8 degrees apart across north and count as unchanged. The next row's 355 and 7
    // are 12 apart and do not, so the vane's tolerance lies between those and is measured around
    // the circle.
    QTest::newRow("vane frozen across north is suspect")
        << QcSettings()
        << Run(
               0, hour, [](int s) { return 5.0 + (s % 5) * 0.4; },
               [](int s) { return s % 2 ? 355 : 3; })
        << Expectations{{hour - 1, P, S, wind::QcFlatDirection}};
    QTest::newRow("vane swinging 12 degrees across north is not stuck")
        << QcSettings()
        << Run(
               0, hour, [](int s) { return 5.0 + (s % 5) * 0.4; },
               [](int s) { return s % 2 ? 355 : 7; })
        << Expectations{{hour - 1, P, P, none}};
    // Speeds of 1.2 to 2.0 m/s: a still vane in light air is not judged stuck.
    QTest::newRow("vane still in light air is not judged")
        << QcSettings()
        << Run(
               0, hour, [](int s) { return 1.2 + (s % 5) * 0.2; }, [](int) { return 123; })
        << Expectations{{hour - 1, P, P, none}};
    // Seconds 1800 to 1979 have no readings. That three-minute gap breaks the flat span even
    // though both stretches read the same.
    QTest::newRow("an hour with a gap is not judged flat")
        << QcSettings()
        << (Run(
                0, 1800, [](int) { return 2.2352; }, [](int) { return 123; }) +
            Run(
                1980, hour - 1980, [](int) { return 2.2352; }, [](int) { return 123; }))
        << Expectations{{hour - 1, P, P, none}};
    // With a 10-minute span, 11.5 minutes of constant wind flags both speed and direction, while
    // second 300 still passes.
    QcSettings tenMinutes;
    tenMinutes.flatMinutes = 10;
    QTest::newRow("the flat line's span is a setting")
        << tenMinutes
        << Run(
               0, 11 * 60 + 30, [](int) { return 2.2352; }, [](int) { return 123; })
        << Expectations{{300, P, P, none},
                        {11 * 60 + 29, S, S, wind::QcFlatSpeed | wind::QcFlatDirection}};
}

void TstWindQuality::seconds() {
    QFETCH(QcSettings, settings);
    QFETCH(Seconds, seconds);
    QFETCH(Expectations, expected);
    WindQuality quality(settings);
    const Outcome out = Feed(quality, seconds);
    // Every second with readings gets one verdict.
    QCOMPARE(int(out.judged.size()), int(seconds.size()));
    for (const Expected& e : expected) {
        QVERIFY2(out.judged.count(e.at), qPrintable(QString::number(e.at)));
        // The second's number is prefixed so a mismatch shows which second failed.
        QCOMPARE(QStringLiteral("%1: ").arg(e.at) + Show(out.judged.at(e.at).qc),
                 QStringLiteral("%1: ").arg(e.at) +
                     Show(QcVerdict{e.speed, e.direction, e.reasons}));
    }
}

void TstWindQuality::episodes_data() {
    QTest::addColumn<Seconds>("seconds");
    QTest::addColumn<QStringList>("sentences");
    const auto at = [](int second) {
        // Formats in local time, as the episode sentences are expected to.
        return QDateTime::fromSecsSinceEpoch(kStart + second).toString(QStringLiteral("HH:mm:ss"));
    };
    // A 1 ms period (1,117.6 m/s) every ten seconds for two minutes, then eleven clean minutes.
    Seconds spikes = Steady(0, 900, 2.2);
    // Twelve seconds, 30 to 140 in tens, each gain a refused 1,117.6 m/s reading beside their 2.2.
    // That gives the 12 readings in the closing sentence.
    for (int s = 30; s < 150; s += 10)
        spikes[s].speeds.append(1117.6);
    // Twelve spikes make one episode: one sentence when it opens and one when it closes.
    QTest::newRow("repeated spikes: one sentence each way")
        << spikes
        << QStringList{QStringLiteral("Speed spike of 1,118 m/s at %1 kept out of the statistics")
                           .arg(at(30)),
                       QStringLiteral("Speed readings plausible again: 12 readings kept out of "
                                      "the statistics since %1")
                           .arg(at(30))};
    // A spike at second 3, then a step to 30 m/s at second 7 that holds. Both fall in one episode
    // whose closing sentence counts one second kept out and one marked suspect.
    Seconds spikeAndStep = Values(0, {5, 5, 5, 30, 5, 5, 5, 30, 30}) + Steady(9, 700, 30.0);
    QTest::newRow("a spike and a step in one episode")
        << spikeAndStep
        << QStringList{QStringLiteral("Speed spike of 30.0 m/s at %1 kept out of the statistics")
                           .arg(at(3)),
                       QStringLiteral("Speed readings plausible again: 1 second kept out of the "
                                      "statistics, 1 second marked suspect since %1")
                           .arg(at(3))};
    const int hour = 61 * 60 + 30;
    QTest::newRow("vane frozen, then moving again")
        << (Run(
                0, hour, [](int s) { return 5.0 + (s % 5) * 0.4; }, [](int) { return 123; }) +
            Run(
                hour, 30, [](int s) { return 5.0 + (s % 5) * 0.4; }, [](int s) { return s % 90; }))
        << QStringList{QStringLiteral("Vane unchanged for an hour with wind: direction marked "
                                      "suspect"),
                       QStringLiteral("Vane moving again: direction no longer suspect")};
    // Steady also holds the vane at 270, so both flat lines open. Afterwards only the speed
    // varies, so only the rotor's episode closes.
    QTest::newRow("rotor frozen, then turning again")
        << (Steady(0, hour, 2.2352) +
            Run(
                hour, 30, [](int s) { return 2.0 + (s % 3); }, [](int) { return 270; }))
        << QStringList{QStringLiteral("Rotor speed unchanged for an hour with wind: speed marked "
                                      "suspect (a stuck or iced rotor)"),
                       QStringLiteral("Vane unchanged for an hour with wind: direction marked "
                                      "suspect"),
                       QStringLiteral("Rotor speed changing again: speed no longer suspect")};
    QTest::newRow("gust factor, then in proportion again")
        << (Steady(0, 600, 6.0) + Steady(600, 3, 18.0) + Steady(603, 700, 6.0))
        << QStringList{QStringLiteral("Gust of 18.0 m/s at %1 is 3.0 times the 10-minute mean: "
                                      "marked suspect")
                           .arg(at(602)),
                       QStringLiteral("Gusts in proportion to the mean wind again: no longer "
                                      "suspect")};
}

// Default settings.
void TstWindQuality::episodes() {
    QFETCH(Seconds, seconds);
    QFETCH(QStringList, sentences);
    WindQuality quality;
    QCOMPARE(Feed(quality, seconds).sentences, sentences);
}

void TstWindQuality::sentences_data() {
    QTest::addColumn<int>("flatMinutes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("flat line of 90 minutes")
        << 90 << int(QcEpisode::Kind::FlatDirection) << true
        << QStringLiteral("Vane unchanged for 90 minutes with wind: direction marked suspect");
    QTest::newRow("rotor of 30 minutes")
        << 30 << int(QcEpisode::Kind::FlatSpeed) << true
        << QStringLiteral("Rotor speed unchanged for 30 minutes with wind: speed marked suspect "
                          "(a stuck or iced rotor)");
}

void TstWindQuality::sentences() {
    QFETCH(int, flatMinutes);
    QFETCH(int, kind);
    QFETCH(bool, started);
    QFETCH(QString, sentence);
    // Built by hand with only kind and started set, to check the wording when the span is given in
    // minutes.
    QcEpisode episode;
    episode.kind = QcEpisode::Kind(kind);
    episode.started = started;
    QCOMPARE(episode.Sentence(flatMinutes), sentence);
}

void TstWindQuality::silentBoardHasItsLastSecondsJudged() {
    WindQuality quality;
    for (int s = 0; s < 3; ++s)
        quality.AddReading((kStart + s) * 1000 + 100, 5.0, 90);
    // The last second is open, the one before waits for it.
    quality.Tick((kStart + 3) * 1000);
    // The tick closes second 2, which lets second 1, now with both neighbours, be judged. Second 2
    // still waits for a following second.
    QCOMPARE(int(quality.Judged().size()), 1);
    QCOMPARE(quality.Judged().front().t, kStart + 1);
    // Once more than NeighbourGapSeconds have passed since second 2, no neighbour can come, so
    // second 2 is judged alone.
    quality.Tick((kStart + 2 + WindQuality::NeighbourGapSeconds + 1) * 1000);
    QCOMPARE(int(quality.Judged().size()), 1);
    QCOMPARE(quality.Judged().front().t, kStart + 2);
}

void TstWindQuality::gustyDayStaysAllPass_data() {
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<double>("meanWind");
    // Each seed fixes one reproducible day. A mean of 1.5 m/s drives the night into calm.
    QTest::newRow("fresh breeze by day") << 20261213u << 7.0;
    QTest::newRow("light day, calm at night") << 1u << 1.5;
    QTest::newRow("windy day") << 2u << 10.0;
}

void TstWindQuality::gustyDayStaysAllPass() {
    QFETCH(quint32, seed);
    QFETCH(double, meanWind);
    WindQuality quality;
    GustyDay day(seed, meanWind);
    qint64 judged = 0;
    qint64 flagged = 0;
    qint64 calm = 0;
    QStringList said;
    // The day's gust factors, 10-minute blocks with a mean above 5 m/s, for the record.
    double blockSum = 0.0;
    int blockSeconds = 0;
    double blockGust = 0.0;
    QList<double> window;
    QList<double> factors;
    for (int s = 0; s < 86400; ++s) {
        const auto readings = day.Second(s);
        double secondSum = 0.0;
        for (int i = 0; i < readings.size(); ++i) {
            // Two readings per second, at 100 and 600 ms past its start.
            quality.AddReading((kStart + s) * 1000 + 100 + i * 500, readings.at(i).first,
                               readings.at(i).second);
            secondSum += readings.at(i).first;
            for (const WindSecond& second : quality.Judged()) {
                ++judged;
                // Calm seconds leave the direction not evaluated; that is counted but not treated
                // as flagged.
                calm += second.qc.direction == QcFlag::NotEvaluated;
                if (second.qc.speed != QcFlag::Pass ||
                    (second.qc.direction != QcFlag::Pass &&
                     second.qc.direction != QcFlag::NotEvaluated))
                    ++flagged;
            }
            // Called without a span here. Any sentence at all fails the test, since `said` must
            // stay empty.
            for (const QcEpisode& e : quality.Episodes())
                said << e.Sentence();
        }
        // The test's own gust factor: the highest three-second running mean in each 600-second
        // block, divided by the block's mean.
        const double mean = secondSum / readings.size();
        window.append(mean);
        if (window.size() > 3)
            window.removeFirst();
        blockSum += mean;
        ++blockSeconds;
        // The window is not cleared between blocks, so a block's first gusts may include the last
        // seconds of the block before.
        if (window.size() == 3)
            blockGust = std::max(blockGust, (window[0] + window[1] + window[2]) / 3.0);
        if (blockSeconds == 600) {
            // Blocks with a mean of 5 m/s or less are left out of the factors.
            if (blockSum / 600 > 5.0)
                factors.append(blockGust / (blockSum / 600));
            blockSum = blockGust = 0.0;
            blockSeconds = 0;
        }
    }
    // No final tick follows the loop, so the last few seconds are still waiting for neighbours and
    // are not judged. The count is therefore a little under 86,400.
    QVERIFY(judged > 86000);
    QCOMPARE(flagged, qint64(0));
    QCOMPARE(said, QStringList());
    // The wind was gusty as real wind is: gust factors of about 1.3 to 1.8.
    std::sort(factors.begin(), factors.end());
    // For an even count this takes the upper of the two middle factors.
    const double median = factors.isEmpty() ? 0.0 : factors.at(factors.size() / 2);
    qInfo("%lld seconds, %lld calm, %lld flagged; gust factors over %lld blocks: lowest %.2f, "
          "median %.2f, highest %.2f",
          judged, calm, flagged, qint64(factors.size()), factors.value(0), median,
          factors.isEmpty() ? 0.0 : factors.constLast());
    // Checked only with more than 20 windy blocks; a light day may have too few to give a median.
    if (factors.size() > 20)
        QVERIFY(median >= 1.3 && median <= 1.8);
}

QTEST_APPLESS_MAIN(TstWindQuality)
#include "tst_windquality.moc"
