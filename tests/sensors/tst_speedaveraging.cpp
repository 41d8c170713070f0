// SPDX-License-Identifier: GPL-3.0-or-later
// The six averaging methods: what each reading feeds, each formula, the in-place trimming of
// the truncated means, and the method names.
#include "sensors/WindSpeedSensor.h"

#include "FixedClock.h"
#include "SpeedProbe.h"
#include "platform/Platform.h"

#include <QtTest>

#include <algorithm>

namespace {

QList<double> Range(int from, int to) {
    QList<double> values;
    for (int v = from; v <= to; ++v)
        values.append(v);
    return values;
}

QList<double> Shuffled(QList<double> values) {
    // A fixed reordering: the methods must not depend on arrival order.
    std::reverse(values.begin(), values.end());
    for (qsizetype i = 0; i + 2 < values.size(); i += 3)
        std::swap(values[i], values[i + 2]);
    return values;
}

} // namespace

class TstSpeedAveraging : public QObject {
    Q_OBJECT
private slots:
    void init() { pScopedClock = std::make_unique<platform::ScopedClock>(&pClock); }
    void cleanup() { pScopedClock.reset(); }

    void average_data();
    void average();
    void truncatedMeanTrimsAgainWithoutReset();
    void logStringTrimsTheList();
    void methodName_data();
    void methodName();

private:
    FixedClock pClock;
    std::unique_ptr<platform::ScopedClock> pScopedClock;
};

void TstSpeedAveraging::average_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QList<double>>("readings");
    QTest::addColumn<double>("expected");
    // pSpeedData after the average was read.
    QTest::addColumn<QList<double>>("listAfter");

    QTest::newRow("arithmetic mean of 2 4 9")
        << 0 << QList<double>{2, 4, 9} << 5.0 << QList<double>{};
    QTest::newRow("arithmetic mean without readings")
        << 0 << QList<double>{} << 0.0 << QList<double>{};
    QTest::newRow("RMS of 3 and 4")
        << 4 << QList<double>{3, 4} << 3.5355339059327378 << QList<double>{3, 4};
    QTest::newRow("RMC of 1 and 2")
        << 5 << QList<double>{1, 2} << 1.6509636244473134 << QList<double>{1, 2};
    QTest::newRow("10% of 1 to 20 cuts two at each end")
        << 3 << Shuffled(Range(1, 20)) << 10.5 << Range(3, 18);
    QTest::newRow("3% of 1 to 20 cuts one at each end")
        << 1 << Shuffled(Range(1, 20)) << 10.5 << Range(2, 19);
    QTest::newRow("5% of 1 to 20 cuts one at each end")
        << 2 << Shuffled(Range(1, 20)) << 10.5 << Range(2, 19);
    QTest::newRow("3% of ten cuts nothing but sorts")
        << 1 << QList<double>{5, 1, 9, 3, 7, 2, 8, 4, 10, 6} << 5.5 << Range(1, 10);
    QTest::newRow("10% of five: a half rounds away from zero")
        << 3 << QList<double>{4, 100, 2, 1, 3} << 3.0 << QList<double>{2, 3, 4};
    QTest::newRow("10% of one reading keeps it")
        << 3 << QList<double>{7} << 7.0 << QList<double>{7};
    for (int method = 1; method <= 5; ++method)
        QTest::addRow("method %d without readings", method)
            << method << QList<double>{} << 0.0 << QList<double>{};
    QTest::newRow("method 6 keeps the list, averages 0")
        << 6 << QList<double>{2, 4} << 0.0 << QList<double>{2, 4};
    QTest::newRow("method -1 keeps the sum, averages 0")
        << -1 << QList<double>{2, 4} << 0.0 << QList<double>{};
}

void TstSpeedAveraging::average() {
    QFETCH(int, method);
    QFETCH(QList<double>, readings);
    QFETCH(double, expected);
    QFETCH(QList<double>, listAfter);
    SpeedProbe sensor(method);
    sensor.Feed(readings);
    QCOMPARE(sensor.MeasurementCount(), readings.size());
    // Methods above 0 keep every reading and no sum; 0 and below keep only the sum.
    if (method > 0) {
        QCOMPARE(sensor.pSpeedData, readings);
        QCOMPARE(sensor.pSpeedSum, 0.0);
    } else {
        QVERIFY(sensor.pSpeedData.isEmpty());
    }
    // Exactly, not within QCOMPARE's tolerance for doubles: the root means are given to the
    // last bit, and the others are exact in binary.
    const double average = sensor.Average();
    QVERIFY2(average == expected, qPrintable(QString::number(average, 'g', 17)));
    QCOMPARE(sensor.pSpeedData, listAfter);
}

void TstSpeedAveraging::truncatedMeanTrimsAgainWithoutReset() {
    SpeedProbe sensor(3);
    sensor.Feed({1, 2, 3, 4, 5, 6, 7, 8, 20, 50});
    QCOMPARE(sensor.GetAverageSpeed(), 6.875);
    QCOMPARE(sensor.pSpeedData, (QList<double>{2, 3, 4, 5, 6, 7, 8, 20}));
    QCOMPARE(sensor.GetAverageSpeed(), 5.5);
    QCOMPARE(sensor.pSpeedData, (QList<double>{3, 4, 5, 6, 7, 8}));
    sensor.Reset();
    QVERIFY(sensor.pSpeedData.isEmpty());
    QCOMPARE(sensor.GetAverageSpeed(), 0.0);
}

// The log line reads the average first; a posting that reads it again right after gets the
// truncated mean of the already trimmed list.
void TstSpeedAveraging::logStringTrimsTheList() {
    SpeedProbe sensor(3);
    sensor.Feed({1, 2, 3, 4, 5, 6, 7, 8, 20, 50});
    QCOMPARE(sensor.GetLogString(), QStringLiteral("50.0,6.9,50.0,1.0"));
    QCOMPARE(sensor.pSpeedData.size(), 8);
    QCOMPARE(sensor.GetAverageSpeed(), 5.5);
}

void TstSpeedAveraging::methodName_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "Arithmetic Mean";
    QTest::newRow("1") << 1 << "Truncated Mean(3%)";
    QTest::newRow("2") << 2 << "Truncated Mean(5%)";
    QTest::newRow("3") << 3 << "Truncated Mean(10%)";
    QTest::newRow("4") << 4 << "Root Mean Squared(RMS)";
    QTest::newRow("5") << 5 << "Root Mean Cubed(RMC)";
    QTest::newRow("6 has no name") << 6 << "";
    QTest::newRow("-1 has no name") << -1 << "";
}

void TstSpeedAveraging::methodName() {
    QFETCH(int, method);
    QFETCH(QString, name);
    SpeedProbe sensor(method);
    QCOMPARE(sensor.GetAveMethStr(), name);
}

QTEST_GUILESS_MAIN(TstSpeedAveraging)
#include "tst_speedaveraging.moc"
