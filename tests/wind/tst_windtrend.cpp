// SPDX-License-Identifier: GPL-3.0-or-later
// Wind trends on synthetic winds fed second by second: the mean's trend, the direction's trend
// unwrapped across north, an oscillation's period and amplitude against a persistent shift,
// their words, and the Yamartino spread against a direct computation on the same readings.
#include "wind/WindTrend.h"
#include "wind/WindUnits.h"

#include <QtTest>

#include <cmath>
#include <functional>

namespace {

constexpr qint64 kStart = 1'700'000'000; // UTC seconds, a whole 10 s

// A repeatable small noise in [-1, 1].
struct Noise {
    quint32 state = 12345;
    double operator()() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

using Wind = std::function<void(int second, double* speed, double* direction)>;

// `minutes` of one reading a second from the function; the trend as of the last second.
wind::WindTrend Feed(const Wind& wind, int minutes = 30, int window = 30) {
    wind::WindTrendSeries series;
    for (int s = 0; s < minutes * 60; ++s) {
        double speed = 0, direction = 0;
        wind(s, &speed, &direction);
        WindSecond second;
        second.t = kStart + s;
        const int d = int(std::lround(std::fmod(std::fmod(direction, 360.0) + 360.0, 360.0))) % 360;
        second.Add(speed, d);
        series.Add(second);
    }
    return series.Trend(kStart + minutes * 60 - 1, window);
}

} // namespace

class TestWindTrend : public QObject {
    Q_OBJECT

private slots:
    void directionBehaviour_data();
    void directionBehaviour();
    void meanTrend_data();
    void meanTrend();
    void failedSecondsAndGapsLeftOut();
    void yamartinoAgainstDirectComputation_data();
    void yamartinoAgainstDirectComputation();
};

void TestWindTrend::directionBehaviour_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("oscillating");
    QTest::addColumn<double>("period");    // minutes; -1: none
    QTest::addColumn<double>("amplitude"); // degrees
    QTest::addColumn<bool>("persistent");
    QTest::addColumn<double>("trend"); // degrees per hour
    QTest::addColumn<QString>("words");
    QTest::newRow("sine of 10 degrees every 6 minutes oscillates")
        << 0 << true << 6.0 << 10.0 << false << 0.0
        << QStringLiteral("oscillating ±10° every 6 min");
    QTest::newRow("20 degrees an hour clockwise is a persistent veer")
        << 1 << false << -1.0 << 0.0 << true << 20.0 << QStringLiteral("persistent veer 20°/h");
    QTest::newRow("a swing from 350 to 10 across north unwraps to a veer")
        << 2 << false << -1.0 << 0.0 << true << 40.0 << QStringLiteral("persistent veer 40°/h");
    QTest::newRow("a swing from 10 to 350 across north is a back")
        << 3 << false << -1.0 << 0.0 << true << -40.0 << QStringLiteral("persistent back 40°/h");
    QTest::newRow("a steady direction with noise is neither")
        << 4 << false << -1.0 << 0.0 << false << 0.0 << QStringLiteral("steady direction");
    QTest::newRow("an oscillation on a veer shows both")
        << 5 << true << 8.0 << 12.0 << true << 30.0
        << QStringLiteral("oscillating ±12° every 8 min");
}

void TestWindTrend::directionBehaviour() {
    QFETCH(int, kind);
    QFETCH(bool, oscillating);
    QFETCH(double, period);
    QFETCH(double, amplitude);
    QFETCH(bool, persistent);
    QFETCH(double, trend);
    QFETCH(QString, words);
    Noise noise;
    const Wind wind = [&](int s, double* speed, double* dir) {
        const double minutes = s / 60.0;
        *speed = 6.0 + 0.5 * noise();
        switch (kind) {
        case 0:
            *dir = 200 + 10 * std::sin(2 * M_PI * minutes / 6.0) + noise();
            break;
        case 1:
            *dir = 100 + 20 * minutes / 60.0 + noise();
            break;
        case 2:
            *dir = 350 + 20 * minutes / 30.0 + noise();
            break;
        case 3:
            *dir = 10 - 20 * minutes / 30.0 + noise();
            break;
        case 4:
            *dir = 270 + 3 * noise();
            break;
        default:
            *dir = 45 + 30 * minutes / 60.0 + 12 * std::sin(2 * M_PI * minutes / 8.0) + noise();
            break;
        }
    };
    const wind::WindTrend t = Feed(wind);
    QCOMPARE(t.windowMinutes, 30);
    QVERIFY(t.coverage > 0.99);
    QCOMPARE(t.oscillating, oscillating);
    if (oscillating) {
        QVERIFY2(std::abs(*t.periodMinutes - period) <= 0.5,
                 qPrintable(QString::number(*t.periodMinutes)));
        QVERIFY2(std::abs(*t.amplitude - amplitude) <= 1.5,
                 qPrintable(QString::number(*t.amplitude)));
    }
    QCOMPARE(t.persistent, persistent);
    QVERIFY(t.directionTrend);
    // Through a swing, the trend is that of the line beneath it.
    QVERIFY2(std::abs(*t.directionTrend - trend) <= (kind == 5 ? 4.0 : 2.0),
             qPrintable(QString::number(*t.directionTrend)));
    const QStringList said = wind::TrendWords(t, wind::Knots());
    QVERIFY2(said.contains(words), qPrintable(said.join(QStringLiteral(" | "))));
    if (kind == 5)
        QVERIFY(said.contains(
            QStringLiteral("persistent veer %1°/h").arg(std::lround(*t.directionTrend))));
}

void TestWindTrend::meanTrend_data() {
    QTest::addColumn<double>("from"); // m/s at the start of the half hour
    QTest::addColumn<double>("to");
    QTest::addColumn<QString>("words");
    QTest::newRow("4 to 6 m/s in half an hour rises 7.8 kn/h")
        << 4.0 << 6.0 << QStringLiteral("rising 7.8 kn/h");
    QTest::newRow("9 to 8 m/s falls 3.9 kn/h") << 9.0 << 8.0 << QStringLiteral("falling 3.9 kn/h");
    QTest::newRow("a steady 5 m/s is steady") << 5.0 << 5.0 << QStringLiteral("steady");
}

void TestWindTrend::meanTrend() {
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QString, words);
    Noise noise;
    const wind::WindTrend t = Feed([&](int s, double* speed, double* dir) {
        *speed = from + (to - from) * s / 1800.0 + 0.05 * noise();
        *dir = 180;
    });
    QVERIFY(t.meanTrend && t.meanChange && t.mean);
    QVERIFY2(std::abs(*t.meanTrend - 2 * (to - from)) < 0.1,
             qPrintable(QString::number(*t.meanTrend)));
    QVERIFY(std::abs(*t.meanChange - (to - from)) < 0.05);
    QVERIFY(std::abs(*t.mean - (from + to) / 2) < 0.05);
    QCOMPARE(wind::TrendWords(t, wind::Knots()).first(), words);
}

// Failed seconds never enter a trend; a window with too few seconds gives no trend at all,
// and what lies beyond the window is not in it.
void TestWindTrend::failedSecondsAndGapsLeftOut() {
    wind::WindTrendSeries series;
    for (int s = 0; s < 1800; ++s) {
        WindSecond second;
        second.t = kStart + s;
        second.Add(5.0, 90);
        if (s % 20 == 7) {
            second = WindSecond();
            second.t = kStart + s;
            second.Add(60.0, 270);
            second.qc.speed = wind::QcFlag::Fail;
        }
        series.Add(second);
    }
    wind::WindTrend t = series.Trend(kStart + 1799, 30);
    QVERIFY(t.mean);
    QCOMPARE(*t.mean, 5.0);
    QVERIFY(std::abs(*t.direction - 90) < 1e-6);
    QVERIFY(std::abs(*t.meanTrend) < 1e-9);
    // An hour on, nothing of the half hour is in the window: nothing to say.
    t = series.Trend(kStart + 5400, 30);
    QVERIFY(!t.mean);
    QVERIFY(!t.meanTrend);
    QVERIFY(wind::TrendWords(t, wind::Knots()).isEmpty());
    // Five minutes of seconds in a half hour: the mean, but no trend.
    wind::WindTrendSeries sparse;
    for (int s = 0; s < 300; ++s) {
        WindSecond second;
        second.t = kStart + s;
        second.Add(5.0 + s / 100.0, 90);
        sparse.Add(second);
    }
    t = sparse.Trend(kStart + 1799, 30);
    QVERIFY(t.mean);
    QVERIFY(!t.meanTrend);
}

void TestWindTrend::yamartinoAgainstDirectComputation_data() {
    QTest::addColumn<int>("centre");
    QTest::addColumn<int>("halfWidth"); // directions spread evenly over centre +- halfWidth
    QTest::newRow("narrow, across north") << 0 << 10;
    QTest::newRow("moderate, south-west") << 225 << 30;
    QTest::newRow("wide, across north") << 350 << 60;
}

void TestWindTrend::yamartinoAgainstDirectComputation() {
    QFETCH(int, centre);
    QFETCH(int, halfWidth);
    Noise noise;
    wind::WindTrendSeries series;
    QVector<int> directions;
    for (int s = 0; s < 1800; ++s) {
        WindSecond second;
        second.t = kStart + s;
        for (int r = 0; r < 3; ++r) {
            const int d = ((centre + int(std::lround(halfWidth * noise()))) % 360 + 360) % 360;
            second.Add(4.0, d);
            directions.append(d);
        }
        series.Add(second);
    }
    // The formula written out directly on every reading.
    double s = 0, c = 0;
    for (int d : directions) {
        s += std::sin(d * M_PI / 180.0);
        c += std::cos(d * M_PI / 180.0);
    }
    s /= directions.size();
    c /= directions.size();
    const double e = std::sqrt(1 - (s * s + c * c));
    const double direct = std::asin(e) * (1 + (2 / std::sqrt(3.0) - 1) * e * e * e) * 180 / M_PI;
    const wind::WindTrend t = series.Trend(kStart + 1799, 30);
    QVERIFY(t.spread);
    QVERIFY2(std::abs(*t.spread - direct) < 1e-6, qPrintable(QString::number(*t.spread)));
    // And Yamartino's estimate is close to the spread's true standard deviation (an even
    // spread of +-w has w / sqrt(3)) for these moderate spreads.
    const double truth = halfWidth / std::sqrt(3.0);
    QVERIFY2(std::abs(*t.spread - truth) < 0.1 * truth + 0.5,
             qPrintable(QString::number(*t.spread)));
    double mean = std::atan2(s, c) * 180 / M_PI;
    if (mean < 0)
        mean += 360;
    const double gap = std::abs(std::remainder(*t.direction - mean, 360.0));
    QVERIFY(gap < 1e-6);
}

QTEST_APPLESS_MAIN(TestWindTrend)
#include "tst_windtrend.moc"
