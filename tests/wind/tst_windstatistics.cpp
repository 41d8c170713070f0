// SPDX-License-Identifier: GPL-3.0-or-later
// Live wind statistics on known histories: the means, gust and lull, gust factor, prevailing
// direction and steadiness, calm and Beaufort force, and what each does across a silence.
#include "wind/Beaufort.h"
#include "wind/Calm.h"
#include "wind/Quality.h"
#include "wind/WindStatistics.h"
#include "wind/WindSummary.h"

#include <QtTest>

#include <cmath>

namespace {

struct Reading {
    qint64 ms;
    double speed;
    int direction; // -1: none
};
using Readings = QVector<Reading>;

constexpr qint64 kStart = 1'700'000'000'000; // ms, a whole second
const double kAbsent = std::nan("");

// One reading a second for seconds [from, to) with the speed and direction the functions give.
template <typename Speed, typename Dir>
void Fill(Readings& out, int from, int to, Speed speed, Dir dir) {
    for (int s = from; s < to; ++s)
        out.append({kStart + s * 1000LL + 300, speed(s), dir(s)});
}

Readings Steady(double speed, int dir, int seconds = 600) {
    Readings r;
    Fill(
        r, 0, seconds, [=](int) { return speed; }, [=](int) { return dir; });
    return r;
}

bool Same(std::optional<double> actual, double expected, double tolerance = 1e-6) {
    if (std::isnan(expected))
        return !actual.has_value();
    return actual && std::abs(*actual - expected) <= tolerance;
}

// Angles compare round the circle: 359.6 is 0.4 from 0.
bool SameAngle(std::optional<double> actual, double expected, double tolerance) {
    if (std::isnan(expected) || !actual)
        return Same(actual, expected);
    const double d = std::fmod(std::abs(*actual - expected), 360.0);
    return std::min(d, 360.0 - d) <= tolerance;
}

QString Show(std::optional<double> v) {
    return v ? QString::number(*v, 'f', 6) : QStringLiteral("absent");
}

} // namespace

Q_DECLARE_METATYPE(Readings)

class TstWindStatistics : public QObject {
    Q_OBJECT
private slots:
    void figures_data();
    void figures();
    void clockSteppedBackStartsAfresh();
    void whereGustAndLullLie_data();
    void whereGustAndLullLie();
    void directionSpread_data();
    void directionSpread();
    void mergedSummaryKeepsTheGustsRecord();
    void newestThreeSecondMean_data();
    void newestThreeSecondMean();
    void beaufort_data();
    void beaufort();
    void qualityVerdicts_data();
    void qualityVerdicts();
    void dayShares();
};

void TstWindStatistics::figures_data() {
    QTest::addColumn<Readings>("readings");
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<double>("mean2");
    QTest::addColumn<double>("mean10");
    QTest::addColumn<double>("gust");
    QTest::addColumn<double>("lull");
    QTest::addColumn<double>("direction");
    QTest::addColumn<double>("steadiness");
    QTest::addColumn<bool>("calm");
    QTest::addColumn<int>("beaufort");
    QTest::addColumn<double>("coverage");

    const qint64 end = kStart + 599'900; // in the last second of the 10 minutes
    QTest::newRow("steady 5 m/s from the west")
        << Steady(5.0, 270) << end << 5.0 << 5.0 << 5.0 << 5.0 << 270.0 << 1.0 << false << 3 << 1.0;
    {
        Readings r;
        Fill(
            r, 0, 600, [](int s) { return s >= 300 && s < 303 ? 11.0 : 5.0; },
            [](int) { return 180; });
        QTest::newRow("single 3-second gust five minutes ago")
            << r << end << 5.0 << (597 * 5.0 + 33.0) / 600 << 11.0 << 5.0 << 180.0 << 1.0 << false
            << 3 << 1.0;
    }
    {
        // 340 to 20 degrees through north at 4 degrees a minute: the mean is north, not south.
        Readings r;
        Fill(
            r, 0, 600, [](int) { return 6.0; },
            [](int s) { return (340 + s * 40 / 600 + 360) % 360; });
        QTest::newRow("turning through north")
            << r << end << 6.0 << 6.0 << 6.0 << 6.0 << 0.0 << 0.98 << false << 4 << 1.0;
    }
    {
        // 4 m/s for 5 minutes, three minutes of silence, 8 m/s for the last 2 minutes.
        Readings r;
        Fill(
            r, 0, 300, [](int) { return 4.0; }, [](int) { return 90; });
        Fill(
            r, 480, 600, [](int) { return 8.0; }, [](int) { return 90; });
        QTest::newRow("gap: means of what arrived")
            << r << end << 8.0 << (300 * 4.0 + 120 * 8.0) / 420 << 8.0 << 4.0 << 90.0 << 1.0
            << false << 3 << 0.7;
    }
    {
        // A lone strong reading between silences is no 3-second gust; it counts in the means.
        Readings r;
        Fill(
            r, 0, 300, [](int) { return 5.0; }, [](int) { return 45; });
        r.append({kStart + 450'000, 20.0, 45});
        QTest::newRow("lone reading beside silences is no gust")
            << r << end << kAbsent << (300 * 5.0 + 20.0) / 301 << 5.0 << 5.0 << kAbsent << kAbsent
            << false << 3 << 301.0 / 600;
    }
    QTest::newRow("silence longer than ten minutes: nothing")
        << Steady(5.0, 270, 60) << kStart + 60'000 + 600'000 << kAbsent << kAbsent << kAbsent
        << kAbsent << kAbsent << kAbsent << false << -1 << 0.0;
    QTest::newRow("calm: no direction") << Steady(0.3, 90) << end << 0.3 << 0.3 << 0.3 << 0.3
                                        << kAbsent << kAbsent << true << 1 << 1.0;
    {
        // Seconds with 1 reading at 4 m/s alternate with seconds of 9 readings at 6 m/s: each
        // second weighs once, so the mean is 5, not 5.8.
        Readings r;
        for (int s = 0; s < 600; ++s) {
            const int n = s % 2 ? 9 : 1;
            for (int i = 0; i < n; ++i)
                r.append({kStart + s * 1000LL + i * 100, s % 2 ? 6.0 : 4.0, 0});
        }
        QTest::newRow("irregular rate: every second weighs once")
            << r << end << 5.0 << 5.0 << (2 * 6.0 * 9 + 4.0) / 19 << (9 * 6.0 + 2 * 4.0) / 11 << 0.0
            << 1.0 << false << 3 << 1.0;
    }
    {
        Readings r = Steady(5.0, -1);
        QTest::newRow("no direction from the vane")
            << r << end << 5.0 << 5.0 << 5.0 << 5.0 << kAbsent << kAbsent << false << 3 << 1.0;
    }
}

void TstWindStatistics::figures() {
    QFETCH(Readings, readings);
    QFETCH(qint64, nowMs);
    WindStatistics stats;
    for (const Reading& r : readings)
        stats.Add(r.ms, r.speed, r.direction < 0 ? std::nullopt : std::optional<int>(r.direction));
    const WindFigures f = stats.Figures(nowMs);

    QFETCH(double, mean2);
    QFETCH(double, mean10);
    QFETCH(double, gust);
    QFETCH(double, lull);
    QFETCH(double, direction);
    QFETCH(double, steadiness);
    QFETCH(bool, calm);
    QFETCH(int, beaufort);
    QFETCH(double, coverage);
    QVERIFY2(Same(f.mean2, mean2), qPrintable(Show(f.mean2)));
    QVERIFY2(Same(f.mean10, mean10), qPrintable(Show(f.mean10)));
    QVERIFY2(Same(f.gust, gust), qPrintable(Show(f.gust)));
    QVERIFY2(Same(f.lull, lull), qPrintable(Show(f.lull)));
    QVERIFY2(SameAngle(f.direction, direction, 1.0), qPrintable(Show(f.direction)));
    QVERIFY2(Same(f.steadiness, steadiness, 0.01), qPrintable(Show(f.steadiness)));
    QCOMPARE(f.calm, calm);
    QCOMPARE(f.beaufort.value_or(-1), beaufort);
    QCOMPARE(f.beaufortName, beaufort < 0 ? QString() : Beaufort::Name(beaufort));
    QVERIFY2(std::abs(f.coverage10 - coverage) < 1e-9, qPrintable(QString::number(f.coverage10)));
    // The gust factor follows from the gust and the 10-minute mean, and is not given at calm.
    if (f.gust && f.mean10 && *f.mean10 >= wind::CalmBelowMps)
        QVERIFY(Same(f.gustFactor, *f.gust / *f.mean10));
    else
        QVERIFY(!f.gustFactor);
}

void TstWindStatistics::clockSteppedBackStartsAfresh() {
    WindStatistics stats;
    for (const Reading& r : Steady(9.0, 0, 300))
        stats.Add(r.ms, r.speed, r.direction);
    // An hour back: the old seconds must not mix with the new ones.
    stats.Add(kStart - 3'600'000, 2.0, 180);
    const WindFigures f = stats.Figures(kStart - 3'600'000 + 500);
    QVERIFY(Same(f.mean2, 2.0));
    QVERIFY(Same(f.mean10, 2.0));
    QVERIFY(SameAngle(f.direction, 180.0, 0.5));
}

// Where gust and lull lie: the last second of their 3-second window and that window's direction.
void TstWindStatistics::whereGustAndLullLie_data() {
    QTest::addColumn<Readings>("readings");
    QTest::addColumn<qint64>("gustAt"); // seconds after kStart; -1: none
    QTest::addColumn<double>("gustDirection");
    QTest::addColumn<qint64>("lullAt");
    QTest::addColumn<double>("lullDirection");
    {
        // 5 m/s from the south; a gust of 11 from the east in seconds 300-302, a lull of 2
        // from the west in seconds 400-402.
        Readings r;
        Fill(
            r, 0, 600,
            [](int s) { return s >= 300 && s < 303   ? 11.0
                               : s >= 400 && s < 403 ? 2.0
                                                     : 5.0; },
            [](int s) { return s >= 300 && s < 303   ? 90
                               : s >= 400 && s < 403 ? 270
                                                     : 180; });
        QTest::newRow("gust from the east, lull from the west")
            << r << qint64(302) << 90.0 << qint64(402) << 270.0;
    }
    // Every window alike: the first whole one (two of its three seconds hold readings).
    QTest::newRow("steady wind: the earliest window")
        << Steady(5.0, 45) << qint64(1) << 45.0 << qint64(1) << 45.0;
    QTest::newRow("no direction from the vane")
        << Steady(5.0, -1) << qint64(1) << kAbsent << qint64(1) << kAbsent;
    QTest::newRow("calm: times but no directions")
        << Steady(0.3, 90) << qint64(1) << kAbsent << qint64(1) << kAbsent;
    QTest::newRow("nothing arrived")
        << Readings() << qint64(-1) << kAbsent << qint64(-1) << kAbsent;
}

void TstWindStatistics::whereGustAndLullLie() {
    QFETCH(Readings, readings);
    WindStatistics stats;
    for (const Reading& r : readings)
        stats.Add(r.ms, r.speed, r.direction < 0 ? std::nullopt : std::optional<int>(r.direction));
    const WindFigures f = stats.Figures(kStart + 599'900);

    QFETCH(qint64, gustAt);
    QFETCH(double, gustDirection);
    QFETCH(qint64, lullAt);
    QFETCH(double, lullDirection);
    const qint64 first = kStart / 1000;
    QCOMPARE(f.gustAt ? *f.gustAt - first : -1, gustAt);
    QCOMPARE(f.lullAt ? *f.lullAt - first : -1, lullAt);
    QVERIFY2(SameAngle(f.gustDirection, gustDirection, 1e-6), qPrintable(Show(f.gustDirection)));
    QVERIFY2(SameAngle(f.lullDirection, lullDirection, 1e-6), qPrintable(Show(f.lullDirection)));
}

// How far the direction wanders about its 10-minute mean, in degrees.
void TstWindStatistics::directionSpread_data() {
    QTest::addColumn<Readings>("readings");
    QTest::addColumn<double>("spread");
    QTest::newRow("vane never moved") << Steady(6.0, 200) << 0.0;
    {
        // Each second alternately from 0 and 90 degrees: the mean vector is cos 45° long.
        Readings r;
        Fill(
            r, 0, 600, [](int) { return 6.0; }, [](int s) { return s % 2 ? 90 : 0; });
        QTest::newRow("swinging 90 degrees")
            << r << std::sqrt(-2.0 * std::log(std::cos(M_PI / 4))) * 180.0 / M_PI;
    }
    {
        // Opposite directions cancel out: as spread as directions can be.
        Readings r;
        Fill(
            r, 0, 600, [](int) { return 6.0; }, [](int s) { return s % 2 ? 270 : 90; });
        QTest::newRow("from everywhere") << r << 180.0;
    }
    QTest::newRow("calm: none") << Steady(0.3, 90) << kAbsent;
    QTest::newRow("no direction from the vane: none") << Steady(5.0, -1) << kAbsent;
}

void TstWindStatistics::directionSpread() {
    QFETCH(Readings, readings);
    QFETCH(double, spread);
    WindStatistics stats;
    for (const Reading& r : readings)
        stats.Add(r.ms, r.speed, r.direction < 0 ? std::nullopt : std::optional<int>(r.direction));
    const WindFigures f = stats.Figures(kStart + 599'900);
    QVERIFY2(Same(f.directionSpread, spread, 1e-3), qPrintable(Show(f.directionSpread)));
}

// A minute stored in two parts keeps the record of the part that holds the higher gust and
// of the part that holds the lower lull.
void TstWindStatistics::mergedSummaryKeepsTheGustsRecord() {
    QHash<qint64, WindSecond> seconds;
    for (qint64 t = 0; t < 60; ++t) {
        WindSecond s;
        s.t = t;
        s.Add(t >= 40 && t < 43 ? 12.0 : t >= 10 && t < 13 ? 1.0 : 5.0, t < 30 ? 0 : 90);
        seconds.insert(t, s);
    }
    const auto lookup = [&seconds](qint64 t) -> const WindSecond* {
        const auto it = seconds.constFind(t);
        return it == seconds.constEnd() ? nullptr : &it.value();
    };
    const WindSummary early = WindSummary::Of(0, 29, lookup);
    const WindSummary late = WindSummary::Of(30, 59, lookup);
    for (const WindSummary& merged :
         {WindSummary::Merged(early, late), WindSummary::Merged(late, early)}) {
        QCOMPARE(merged.gust.value_or(0.0), 12.0);
        QCOMPARE(merged.gustAt.value_or(-1), qint64(42));
        QVERIFY(SameAngle(merged.gustDirection, 90.0, 1e-6));
        QCOMPARE(merged.lull.value_or(0.0), 1.0);
        QCOMPARE(merged.lullAt.value_or(-1), qint64(12));
        QVERIFY(SameAngle(merged.lullDirection, 0.0, 1e-6));
    }
    // The whole minute at once agrees.
    const WindSummary whole = WindSummary::Of(0, 59, lookup);
    QCOMPARE(whole.gustAt.value_or(-1), qint64(42));
    QCOMPARE(whole.lullAt.value_or(-1), qint64(12));
}

// The 3-second running mean ending now, counted as the gust's windows are.
void TstWindStatistics::newestThreeSecondMean_data() {
    QTest::addColumn<Readings>("readings");
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<double>("mean3");
    const auto rising = [](int from, int to, int every) {
        Readings r;
        for (int s = from; s < to; s += every)
            r.append({kStart + s * 1000LL + 300, double(s), 90});
        return r;
    };
    QTest::newRow("steady") << Steady(5.0, 90) << kStart + 599'500 << 5.0;
    QTest::newRow("rising: the last three seconds") << rising(0, 10, 1) << kStart + 9'500 << 8.0;
    QTest::newRow("this second not read yet: two of three")
        << rising(0, 10, 1) << kStart + 10'100 << 8.5;
    QTest::newRow("a line every two seconds, between lines")
        << rising(0, 11, 2) << kStart + 11'500 << 9.0;
    QTest::newRow("silent for ten seconds") << rising(0, 10, 1) << kStart + 19'500 << kAbsent;
    Readings lone = rising(0, 10, 1);
    lone.append({kStart + 30'300, 30.0, 90});
    QTest::newRow("a lone reading after a silence") << lone << kStart + 30'500 << kAbsent;
}

void TstWindStatistics::newestThreeSecondMean() {
    QFETCH(Readings, readings);
    QFETCH(qint64, nowMs);
    QFETCH(double, mean3);
    WindStatistics statistics;
    for (const Reading& r : readings)
        statistics.Add(r.ms, r.speed, r.direction);
    const WindFigures f = statistics.Figures(nowMs);
    QVERIFY2(Same(f.mean3, mean3), qPrintable(Show(f.mean3)));
    if (f.mean3) {
        QVERIFY(*f.gust >= *f.mean3);
        QVERIFY(*f.lull <= *f.mean3);
    }
}

void TstWindStatistics::beaufort_data() {
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("force");
    QTest::addColumn<QString>("name");
    QTest::newRow("still air") << 0.0 << 0 << "Calm";
    QTest::newRow("just below light air") << 0.29 << 0 << "Calm";
    QTest::newRow("light air starts at 0.3") << 0.3 << 1 << "Light air";
    QTest::newRow("gentle breeze") << 5.0 << 3 << "Gentle breeze";
    QTest::newRow("fresh breeze starts at 8.0") << 8.0 << 5 << "Fresh breeze";
    QTest::newRow("near gale") << 15.0 << 7 << "Near gale";
    QTest::newRow("storm") << 26.0 << 10 << "Storm";
    QTest::newRow("hurricane force from 32.7") << 32.7 << 12 << "Hurricane force";
    QTest::newRow("far beyond the scale") << 90.0 << 12 << "Hurricane force";
}

void TstWindStatistics::beaufort() {
    QFETCH(double, speed);
    QFETCH(int, force);
    QFETCH(QString, name);
    QCOMPARE(Beaufort::Force(speed), force);
    QCOMPARE(Beaufort::Name(force), name);
}

// The quality check's verdicts: a refused reading stays out of its second, a second judged
// failed leaves every figure (also after the fact: a spike is known a second late), a suspect
// one counts; the last 10 minutes' flagged seconds and the newest second's verdict.
void TstWindStatistics::qualityVerdicts_data() {
    QTest::addColumn<QString>("judged"); // per second of the last ten: . pass, s suspect, f fail
    QTest::addColumn<bool>("refusedReading"); // a refused reading of 900 m/s in second 595
    QTest::addColumn<double>("gust");
    QTest::addColumn<int>("failed10");
    QTest::addColumn<int>("suspect10");
    QTest::addColumn<QString>("newest");
    QTest::newRow("all pass") << QStringLiteral("..........") << false << 5.0 << 0 << 0
                              << QStringLiteral("pass");
    QTest::newRow("refused reading left out")
        << QStringLiteral("..........") << true << 5.0 << 0 << 0 << QStringLiteral("pass");
    QTest::newRow("spike judged failed afterwards")
        << QStringLiteral(".....f....") << false << 5.0 << 1 << 0 << QStringLiteral("pass");
    QTest::newRow("suspect seconds count")
        << QStringLiteral("....sss...") << false << 30.0 << 0 << 3 << QStringLiteral("pass");
    QTest::newRow("newest second failed")
        << QStringLiteral(".........f") << false << 5.0 << 1 << 0 << QStringLiteral("fail");
}

void TstWindStatistics::qualityVerdicts() {
    QFETCH(QString, judged);
    QFETCH(bool, refusedReading);
    QFETCH(double, gust);
    QFETCH(int, failed10);
    QFETCH(int, suspect10);
    QFETCH(QString, newest);
    WindStatistics stats;
    // 600 seconds at 5 m/s; the flagged seconds of the last ten at 30 m/s.
    for (int s = 0; s < 600; ++s) {
        const int last = s - 590;
        const QChar flag = last >= 0 ? judged.at(last) : QLatin1Char('.');
        stats.Add(kStart + s * 1000LL + 300, flag == QLatin1Char('.') ? 5.0 : 30.0, 90);
        if (refusedReading && s == 595)
            stats.AddFailed(kStart + s * 1000LL + 600);
    }
    // The verdicts come after the readings, as the check gives them.
    for (int s = 0; s < 600; ++s) {
        WindSecond second;
        second.t = kStart / 1000 + s;
        const int last = s - 590;
        const QChar flag = last >= 0 ? judged.at(last) : QLatin1Char('.');
        if (flag == QLatin1Char('f'))
            second.qc = {wind::QcFlag::Fail, wind::QcFlag::Fail, wind::QcSpike};
        else if (flag == QLatin1Char('s'))
            second.qc = {wind::QcFlag::Suspect, wind::QcFlag::Pass, wind::QcStep};
        second.Add(flag == QLatin1Char('.') ? 5.0 : 30.0, 90);
        second.failedReadings = refusedReading && s == 595 ? 1 : 0;
        stats.Judge(second);
    }
    const WindFigures f = stats.Figures(kStart + 599'900);
    QVERIFY2(Same(f.gust, gust), qPrintable(Show(f.gust)));
    QCOMPARE(f.failed10, failed10);
    QCOMPARE(f.suspect10, suspect10);
    QCOMPARE(wind::QcFlagName(f.qc.speed), newest);
    const int usable = 600 - failed10;
    QCOMPARE(f.readings10, usable);
    QVERIFY(f.recovery24h && std::abs(*f.recovery24h - usable / 600.0) < 1e-9);
}

// Today's share of good seconds and the last 24 hours' recovery come from a tally of one slot
// a minute: a day of seconds, an hour of them failed, and the hours before today.
void TstWindStatistics::dayShares() {
    WindStatistics stats;
    QCOMPARE(stats.Figures(kStart).goodShareToday.has_value(), false);
    QCOMPARE(stats.Figures(kStart).qc.speed, wind::QcFlag::Missing);
    const qint64 midnight =
        QDateTime::fromMSecsSinceEpoch(kStart).date().addDays(1).startOfDay().toSecsSinceEpoch();
    // From six hours before local midnight to six after, one second in two failed from
    // midnight on; no readings at all in the last hour before midnight.
    for (qint64 t = midnight - 6 * 3600; t < midnight + 6 * 3600; ++t) {
        if (t >= midnight - 3600 && t < midnight)
            continue;
        WindSecond second;
        second.t = t;
        second.Add(4.0, 180);
        stats.Add(t * 1000 + 200, 4.0, 180);
        if (t >= midnight && t % 2)
            second.qc = {wind::QcFlag::Fail, wind::QcFlag::Fail, wind::QcSpike};
        stats.Judge(second);
    }
    const WindFigures f = stats.Figures((midnight + 6 * 3600 - 1) * 1000);
    QVERIFY(f.goodShareToday && std::abs(*f.goodShareToday - 0.5) < 1e-9);
    // 12 hours since the first second: 5 good before midnight, 3 of 6 after.
    QVERIFY(f.recovery24h && std::abs(*f.recovery24h - 8.0 / 12.0) < 1e-9);
    // Tomorrow nothing has come yet: no share for the day.
    QCOMPARE(stats.Figures((midnight + 86400 + 60) * 1000).goodShareToday.has_value(), false);
}

QTEST_GUILESS_MAIN(TstWindStatistics)
#include "tst_windstatistics.moc"
