// SPDX-License-Identifier: GPL-3.0-or-later
// The wind survey: the closed forms of wind-resource practice, the Weibull fit against SciPy
// on the exported 10-minute means, 10-minute records from real history files (a made-up wind
// whose standard deviation per block is known, the block still running, rows from before the
// history kept sums), data recovery over a range with gaps, turbulence against the IEC
// categories, the energy rose, shear, and a power curve whose annual energy is worked by hand.
#include "history/HistoryStore.h"
#include "history/SurveyExport.h"
#include "history/SurveyMath.h"
#include "history/SurveyQuery.h"
#include "history/SurveyReport.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <ctime>
#include <random>

namespace {

using wind::QcFlag;

// A second of five readings at `speed` from `direction`.
WindSecond Second(qint64 t, double speed, int direction, QcFlag flag = QcFlag::Pass) {
    WindSecond s;
    s.t = t;
    for (int i = 0; i < 5; ++i)
        s.Add(speed, direction);
    s.qc.speed = flag;
    return s;
}

// Writes the seconds and the minute rows made from them (whole minutes only, as the recorder
// does) into a new history file.
bool WriteSeconds(const QString& path, const QVector<WindSecond>& seconds, qint64 rowsBefore) {
    HistoryStore store;
    if (!store.Open(path, true, false).Ok())
        return false;
    HistoryBatch batch;
    batch.seconds = seconds;
    if (!seconds.isEmpty()) {
        for (qint64 m = (seconds.first().t / 60) * 60; m < rowsBefore; m += 60)
            batch.minutes.append(MinuteRow::Of(m, seconds));
    }
    return store.Write(batch).Ok();
}

// A record as the folder would make it from `good` seconds at a steady `mean`.
TenMinuteRecord Record(qint64 t, double mean, int good = 600, std::optional<double> dir = 0.0,
                       double sigma = 0.5) {
    TenMinuteRecord r;
    r.t = t;
    r.mean = mean;
    r.sigma = sigma;
    r.ti = mean > 0 ? sigma / mean : 0.0;
    r.good = good;
    r.direction = dir;
    r.sumCubes = mean * mean * mean * good;
    return r;
}

struct Moments {
    double mean = 0, sigma = 0;
};
// Plain two-pass mean and population standard deviation.
Moments Of(const QVector<double>& v) {
    Moments m;
    for (double x : v)
        m.mean += x;
    m.mean /= v.size();
    for (double x : v)
        m.sigma += (x - m.mean) * (x - m.mean);
    m.sigma = std::sqrt(m.sigma / v.size());
    return m;
}

qint64 Utc(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch();
}

} // namespace

class TestSurvey : public QObject {
    Q_OBJECT

private slots:
    void closedForms_data();
    void closedForms();
    void weibullMatchesSciPy();
    void recordsFromSeconds();
    void recordsFromRowsWithoutSums();
    void recovery_data();
    void recovery();
    void turbulenceCategory_data();
    void turbulenceCategory();
    void energyRoseWeighsByCube();
    void shearMeasuredFromASecondHeight();
    void powerCurveEnergy_data();
    void powerCurveEnergy();
    void powerCurveParsing_data();
    void powerCurveParsing();
};

void TestSurvey::closedForms_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");
    const survey::Weibull w{2.0, 8.0, 0.0};
    QTest::newRow("k 2, c 8: mean 7.090 m/s") << w.Mean() << 7.090 << 0.0005;
    QTest::newRow("k 2, c 8: ½·1.225·8³·Γ(2.5) = 416.9 W/m²")
        << w.PowerDensity(1.225) << 416.9 << 0.05;
    QTest::newRow("I_ref 0.16 at 15 m/s: σ₁ 2.696 m/s")
        << survey::NormalTurbulenceSigma(survey::TurbulenceReference('A'), 15.0) << 2.696 << 0.0005;
    QTest::newRow("I_ref 0.16 at 15 m/s: TI 17.97 %")
        << 100.0 * survey::NormalTurbulenceSigma(0.16, 15.0) / 15.0 << 17.97 << 0.005;
    QTest::newRow("category C is I_ref 0.12") << survey::TurbulenceReference('C') << 0.12 << 0.0;
    QTest::newRow("air at sea level 1.225 kg/m³") << survey::AirDensityAt(0) << 1.225 << 1e-9;
    // The standard atmosphere's table: 1.1117 kg/m³ at 1000 m, 0.7364 at 5000 m.
    QTest::newRow("air at 1000 m") << survey::AirDensityAt(1000) << 1.1117 << 0.0005;
    QTest::newRow("air at 5000 m") << survey::AirDensityAt(5000) << 0.7364 << 0.0005;
    QTest::newRow("shear of the 1/7 law")
        << *survey::ShearExponent(5.0, 10.0, 5.0 * std::pow(3.0, 1.0 / 7.0), 30.0) << 1.0 / 7.0
        << 1e-12;
    QTest::newRow("1/7 law from 10 m to 30 m")
        << survey::AtHeight(5.0, 10.0, 30.0, 1.0 / 7.0) << 5.0 * std::pow(3.0, 1.0 / 7.0) << 1e-12;
    QTest::newRow("Weibull share of [0, c): 1 - 1/e")
        << w.Share(0.0, 8.0) << 1.0 - std::exp(-1.0) << 1e-12;
    QTest::newRow("90 % quantile of 1..11 interpolated")
        << *survey::Quantile({11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.9) << 10.0 << 1e-12;
    QTest::newRow("90 % quantile of 1..4") << *survey::Quantile({1, 2, 3, 4}, 0.9) << 3.7 << 1e-12;
}

void TestSurvey::closedForms() {
    QFETCH(double, value);
    QFETCH(double, expected);
    QFETCH(double, tolerance);
    QVERIFY2(std::abs(value - expected) <= tolerance,
             qPrintable(QStringLiteral("%1 against %2").arg(value, 0, 'f', 6).arg(expected)));
}

void TestSurvey::weibullMatchesSciPy() {
    // Two thousand 10-minute blocks whose means follow a Weibull distribution (k 2.2, c 6.5),
    // written as minute rows with their sums into a real history file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    const qint64 start = Utc("2026-03-01T00:00:00Z");
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    HistoryBatch batch;
    const int blocks = 2000;
    for (int b = 0; b < blocks; ++b) {
        const double mean = 6.5 * std::pow(-std::log(1.0 - uniform(random)), 1.0 / 2.2);
        for (int m = 0; m < 10; ++m) {
            WindSummary s;
            s.mean = mean;
            s.max = mean * 1.4;
            s.min = mean * 0.6;
            s.readings = 60;
            MinuteRow row(start + b * 600 + m * 60, s);
            row.sums = SpeedSums{60, 60 * mean, 60 * (mean * mean + 0.25),
                                 60 * (mean * mean * mean + 0.75 * mean)};
            batch.minutes.append(row);
        }
    }
    {
        HistoryStore store;
        QVERIFY(store.Open(path, true, false).Ok());
        QVERIFY(store.Write(batch).Ok());
    }
    const qint64 end = start + blocks * 600;
    SurveyQuery query(path);
    const std::optional<QVector<TenMinuteRecord>> records = query.Records(start, end, end);
    QVERIFY(records);
    QCOMPARE(records->size(), blocks);
    const SurveyReport report = MakeSurvey(*records, start, end, end, SurveyOptions{});
    QVERIFY(report.mle);
    QCOMPARE(report.records, blocks);

    const QString csv = dir.filePath(QStringLiteral("records.csv"));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(TenMinuteCsv(*records)) > 0);
    file.close();
    QProcess python;
    python.start(QStringLiteral(HISTORY_PYTHON), {QStringLiteral(WEIBULL_FIT_SCRIPT), csv});
    QVERIFY(python.waitForFinished(120000));
    QCOMPARE(python.exitCode(), 0);
    const QStringList kc = QString::fromLatin1(python.readAllStandardOutput()).split(' ');
    QCOMPARE(kc.size(), 2);
    const double k = kc[0].toDouble(), c = kc[1].toDouble();
    QVERIFY2(std::abs(report.mle->k / k - 1.0) < 0.005,
             qPrintable(QStringLiteral("k %1, SciPy %2").arg(report.mle->k).arg(k)));
    QVERIFY2(std::abs(report.mle->c / c - 1.0) < 0.005,
             qPrintable(QStringLiteral("c %1, SciPy %2").arg(report.mle->c).arg(c)));
    // The maximum-likelihood fit is at least as likely as the empirical one.
    QVERIFY(report.empirical);
    QVERIFY(report.mle->logLikelihood >= report.empirical->logLikelihood);
    // The histogram and both curves each cover the whole distribution.
    double shares = 0, mleShares = 0;
    for (const SurveyReport::Bin& bin : report.histogram) {
        shares += bin.share;
        mleShares += bin.mleShare;
    }
    QVERIFY(std::abs(shares - 1.0) < 1e-9);
    QVERIFY(mleShares > 0.99);
}

void TestSurvey::recordsFromSeconds() {
    // Block 1: 4 and 6 m/s second by second (σ 1), the vane 80° and 100°. Block 2: 8 and 12 m/s
    // (σ 2) from 350° and 10°, with a failed spike and three suspect seconds. Block 3 runs: two
    // and a half minutes of 7 m/s whose minutes have no row yet.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    const qint64 t0 = Utc("2026-05-10T12:00:00Z");
    QVector<WindSecond> seconds;
    QVector<double> good1, good2;
    for (qint64 i = 0; i < 600; ++i) {
        const bool odd = i % 2;
        seconds.append(Second(t0 + i, odd ? 6.0 : 4.0, odd ? 100 : 80));
        good1.append(odd ? 6.0 : 4.0);
    }
    for (qint64 i = 0; i < 600; ++i) {
        const bool odd = i % 2;
        if (i == 101) {
            seconds.append(Second(t0 + 600 + i, 224.0, 10, QcFlag::Fail));
            continue;
        }
        const QcFlag flag = i >= 300 && i < 303 ? QcFlag::Suspect : QcFlag::Pass;
        seconds.append(Second(t0 + 600 + i, odd ? 12.0 : 8.0, odd ? 10 : 350, flag));
        good2.append(odd ? 12.0 : 8.0);
    }
    for (qint64 i = 0; i < 150; ++i)
        seconds.append(Second(t0 + 1200 + i, 7.0, 200));
    QVERIFY(WriteSeconds(path, seconds, t0 + 1200));

    const qint64 now = t0 + 1200 + 150;
    const std::optional<QVector<TenMinuteRecord>> records =
        SurveyQuery(path).Records(t0, t0 + 1800, now);
    QVERIFY(records);
    QCOMPARE(records->size(), 3);
    const Moments m1 = Of(good1), m2 = Of(good2);
    const TenMinuteRecord& a = records->at(0);
    const TenMinuteRecord& b = records->at(1);
    const TenMinuteRecord& c = records->at(2);
    QCOMPARE(a.t, t0);
    QVERIFY(std::abs(*a.mean - m1.mean) < 1e-9);
    QVERIFY(std::abs(*a.sigma - m1.sigma) < 1e-9);
    QVERIFY(std::abs(*a.ti - 0.2) < 1e-9);
    QVERIFY(std::abs(*a.gust - 16.0 / 3.0) < 1e-9);
    QCOMPARE(*a.max, 6.0);
    QCOMPARE(*a.min, 4.0);
    QVERIFY(std::abs(*a.direction - 90.0) < 1e-6);
    QCOMPARE(a.good, 600);
    QCOMPARE(a.suspect, 0);
    QCOMPARE(a.failed, 0);
    QVERIFY(a.Recovered() && a.complete && a.sumsKnown);

    QVERIFY(std::abs(*b.mean - m2.mean) < 1e-9);
    QVERIFY(std::abs(*b.sigma - m2.sigma) < 1e-9);
    QVERIFY(std::abs(*b.sigma - 2.0) < 0.01);
    QVERIFY(*b.gust < 11.0); // the spike is in no figure
    QCOMPARE(*b.max, 12.0);
    const double north = *b.direction > 180 ? *b.direction - 360 : *b.direction;
    QVERIFY(std::abs(north) < 0.2);
    QCOMPARE(b.good, 599);
    QCOMPARE(b.suspect, 3);
    QCOMPARE(b.failed, 1);

    QCOMPARE(c.t, t0 + 1200);
    QVERIFY(!c.complete);
    QCOMPARE(c.good, 150);
    QCOMPARE(*c.mean, 7.0);
    QCOMPARE(*c.sigma, 0.0);
    QVERIFY(!c.Recovered());

    // The CSV carries each block once, with its counts.
    const QList<QByteArray> lines = TenMinuteCsv(*records).split('\n');
    QCOMPARE(lines.size(), 5); // header, three records, the empty piece after the last CRLF
    QVERIFY(lines[2].startsWith("2026-05-10T12:10:00Z," + QByteArray::number(m2.mean, 'f', 3)));
    QVERIFY(lines[2].endsWith(",599,3,1,1,1\r"));
    QVERIFY(lines[3].endsWith(",150,0,0,0,0\r"));
}

void TestSurvey::recordsFromRowsWithoutSums() {
    // Minute rows of a file upgraded from the first format: means known, sums unknown.
    QVector<MinuteRow> rows;
    for (int m = 0; m < 10; ++m) {
        WindSummary s;
        s.mean = m < 5 ? 4.0 : 6.0;
        s.gust = 9.0;
        s.max = 10.0;
        s.min = 1.0;
        s.readings = m < 9 ? 120 : 30; // the last minute only half filled
        rows.append(MinuteRow(6000 + m * 60, s));
    }
    const QVector<TenMinuteRecord> records = TenMinuteRecords(rows);
    QCOMPARE(records.size(), 1);
    const TenMinuteRecord& r = records.first();
    QVERIFY(!r.sumsKnown);
    QVERIFY(!r.sigma && !r.ti);
    QCOMPARE(r.good, 9 * 60 + 30);
    QVERIFY(std::abs(*r.mean - (5 * 60 * 4.0 + (4 * 60 + 30) * 6.0) / 570.0) < 1e-9);
    QVERIFY(r.Recovered());
}

void TestSurvey::recovery_data() {
    QTest::addColumn<qint64>("now");
    QTest::addColumn<QStringList>("months"); // "month expected withData recovered"
    QTest::addColumn<QString>("overall");
    const qint64 end = Utc("2026-02-01T01:00:00Z");
    QTest::newRow("every block ended")
        << end << QStringList{"2026-01 6 5 4", "2026-02 6 3 3"} << QStringLiteral("12 8 7");
    QTest::newRow("the last block still running")
        << end - 300 << QStringList{"2026-01 6 5 4", "2026-02 5 3 3"} << QStringLiteral("11 8 7");
}

void TestSurvey::recovery() {
    QFETCH(qint64, now);
    QFETCH(QStringList, months);
    QFETCH(QString, overall);
    const qint64 from = Utc("2026-01-31T23:00:00Z");
    const qint64 to = Utc("2026-02-01T01:00:00Z");
    // January's hour: four whole blocks, one half lost to a restart, one missing. February's:
    // three whole blocks, then nothing.
    QVector<TenMinuteRecord> records;
    for (int b : {0, 1, 3, 4})
        records.append(Record(from + b * 600, 5.0));
    records.append(Record(from + 2 * 600, 5.0, 300));
    std::sort(records.begin(), records.end(),
              [](const TenMinuteRecord& x, const TenMinuteRecord& y) { return x.t < y.t; });
    for (int b : {6, 7, 8})
        records.append(Record(from + b * 600, 5.0));
    const SurveyReport r = MakeSurvey(records, from + 17, to - 1, now, SurveyOptions{});
    QCOMPARE(r.from, from);
    QCOMPARE(r.to, to);
    QStringList got;
    for (const SurveyReport::Recovery& m : r.months)
        got << QStringLiteral("%1 %2 %3 %4")
                   .arg(m.month)
                   .arg(m.expected)
                   .arg(m.withData)
                   .arg(m.recovered);
    QCOMPARE(got, months);
    QCOMPARE(QStringLiteral("%1 %2 %3")
                 .arg(r.overall.expected)
                 .arg(r.overall.withData)
                 .arg(r.overall.recovered),
             overall);
    QCOMPARE(r.records, 7); // the half-lost block weighs in no figure
}

void TestSurvey::turbulenceCategory_data() {
    QTest::addColumn<double>("sigma");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("category");
    // σ₁ at 15 m/s: C 2.022, B 2.359, A 2.696.
    QTest::newRow("below C's curve") << 2.0 << 20 << QStringLiteral("C");
    QTest::newRow("between B and A") << 2.5 << 20 << QStringLiteral("A");
    QTest::newRow("above A") << 3.0 << 20 << QStringLiteral("above A");
    QTest::newRow("too few records to judge") << 3.0 << 9 << QString();
}

void TestSurvey::turbulenceCategory() {
    QFETCH(double, sigma);
    QFETCH(int, count);
    QFETCH(QString, category);
    QVector<TenMinuteRecord> records;
    // Eight in ten blocks at the bin's σ; the quantile lies among them.
    for (int i = 0; i < count; ++i)
        records.append(Record(i * 600, 15.0, 600, 0.0, i % 10 < 8 ? sigma : sigma * 0.5));
    const SurveyReport r = MakeSurvey(records, 0, count * 600, count * 600, SurveyOptions{});
    QCOMPARE(r.turbulenceCategory, category);
    QCOMPARE(r.turbulence.size(), 1);
    const SurveyReport::TurbulenceBin& bin = r.turbulence.first();
    QCOMPARE(bin.centre, 15.0);
    QCOMPARE(bin.count, count);
    QVERIFY(std::abs(bin.p90Sigma - sigma) < 1e-9);
    QVERIFY(std::abs(bin.iecA - 0.1797) < 0.0001);
}

void TestSurvey::energyRoseWeighsByCube() {
    // Three blocks of 5 m/s from the north, one of 10 m/s from the east: three quarters of the
    // time, 375/1375 of the energy from the north.
    QVector<TenMinuteRecord> records{Record(0, 5.0, 600, 359.0), Record(600, 5.0, 600, 5.0),
                                     Record(1200, 5.0, 600, 0.0), Record(1800, 10.0, 600, 90.0)};
    const SurveyReport r = MakeSurvey(records, 0, 2400, 2400, SurveyOptions{});
    QCOMPARE(r.rose.size(), 16);
    QVERIFY(std::abs(r.rose[0].timeShare - 0.75) < 1e-12);
    QVERIFY(std::abs(r.rose[0].energyShare - 375.0 / 1375.0) < 1e-12);
    QVERIFY(std::abs(r.rose[4].energyShare - 1000.0 / 1375.0) < 1e-12);
    QCOMPARE(r.rose[4].centre, 90.0);
    // ½ρ⟨v³⟩ of the seconds: (3·125 + 1000) / 4 at sea level.
    QVERIFY(std::abs(*r.powerDensitySeconds - 0.5 * 1.225 * 1375.0 / 4.0) < 1e-9);
}

void TestSurvey::shearMeasuredFromASecondHeight() {
    QVector<TenMinuteRecord> records;
    SurveyOptions o;
    o.measurementHeight = 10.0;
    o.hubHeight = 40.0;
    o.secondHeight = 20.0;
    for (int i = 0; i < 12; ++i) {
        const double v = 4.0 + i;
        records.append(Record(i * 600, v));
        // The second anemometer's time is inside the block; its speed follows α = 0.2.
        o.secondSeries.emplace_back(i * 600 + 120, v * std::pow(2.0, 0.2));
    }
    const SurveyReport r = MakeSurvey(records, 0, 12 * 600, 12 * 600, o);
    QVERIFY(r.shearMeasured);
    QCOMPARE(r.shearPairs, 12);
    QVERIFY(std::abs(r.shear - 0.2) < 1e-12);
    QVERIFY(std::abs(r.hubMeanSpeed - r.meanSpeed * std::pow(4.0, 0.2)) < 1e-9);
    QVERIFY(std::abs(r.hubMle->c - r.mle->c * std::pow(4.0, 0.2)) < 1e-9);
    // A given exponent wins; without either, 1/7.
    o.shear = 0.3;
    QCOMPARE(MakeSurvey(records, 0, 12 * 600, 12 * 600, o).shear, 0.3);
    o.shear.reset();
    o.secondSeries.clear();
    QCOMPARE(MakeSurvey(records, 0, 12 * 600, 12 * 600, o).shear, 1.0 / 7.0);
    // A series read from text: ISO times, UTC seconds, a header.
    QString error;
    const auto series = ParseSecondSeries(
        QStringLiteral("time,speed\n2026-01-01T00:05:00Z,5.5\n1767225600;6\nnonsense\n"), &error);
    QVERIFY2(series, qPrintable(error));
    QCOMPARE(int(series->size()), 2);
    QCOMPARE(series->at(0).first, Utc("2026-01-01T00:00:00Z"));
    QCOMPARE(series->at(1).second, 6.0);
    QVERIFY(!ParseSecondSeries(QStringLiteral("no data"), &error));
}

void TestSurvey::powerCurveEnergy_data() {
    QTest::addColumn<double>("hubHeight");
    QTest::addColumn<double>("annualKwh");
    QTest::addColumn<double>("capacityFactor");
    QTest::addColumn<QStringList>("bins"); // "bin hours kWh"
    // Half the year at 5 m/s (2.5 kW), half at 9 m/s (7.5 kW): 5 kW × 8766 h.
    QTest::newRow("at the anemometer's height")
        << 10.0 << 43830.0 << 0.5 << QStringList{"5 4383 10957.5", "9 4383 32872.5"};
    // At 40 m with α 0.5 the speeds double: 10 m/s (8.75 kW) and 18 m/s (10 kW).
    QTest::newRow("carried to a 40 m hub")
        << 40.0 << 82181.25 << 0.9375 << QStringList{"10 4383 38351.25", "18 4383 43830"};
}

void TestSurvey::powerCurveEnergy() {
    QFETCH(double, hubHeight);
    QFETCH(double, annualKwh);
    QFETCH(double, capacityFactor);
    QFETCH(QStringList, bins);
    QVector<TenMinuteRecord> records;
    for (int i = 0; i < 100; ++i)
        records.append(Record(i * 600, i % 2 ? 9.0 : 5.0));
    SurveyOptions o;
    o.measurementHeight = 10.0;
    o.hubHeight = hubHeight;
    o.shear = 0.5;
    QString error;
    o.powerCurve = *survey::PowerCurve::Parse(QStringLiteral("3,0\n11,10\n25,10"), &error);
    const SurveyReport r = MakeSurvey(records, 0, 60000, 60000, o);
    QVERIFY(r.hasPowerCurve);
    QCOMPARE(r.ratedKw, 10.0);
    QVERIFY(std::abs(r.annualEnergyKwh - annualKwh) < 1e-6);
    QVERIFY(std::abs(r.capacityFactor - capacityFactor) < 1e-12);
    QStringList got;
    double hours = 0;
    for (const SurveyReport::EnergyBin& b : r.energy) {
        hours += b.hours;
        if (b.hours > 0)
            got << QStringLiteral("%1 %2 %3").arg(b.from).arg(b.hours).arg(b.energyKwh, 0, 'g', 10);
    }
    QCOMPARE(got, bins);
    QVERIFY(std::abs(hours - survey::HoursPerYear) < 1e-6);
    QVERIFY(r.weibullAnnualEnergyKwh);

    // A turbine giving 1 kW at every speed up to 60 m/s: the fitted year's energy is the
    // year's hours (the distribution integrates to one).
    o.powerCurve = *survey::PowerCurve::Parse(QStringLiteral("0,1\n60,1"), &error);
    const SurveyReport flat = MakeSurvey(records, 0, 60000, 60000, o);
    QVERIFY(std::abs(*flat.weibullAnnualEnergyKwh - survey::HoursPerYear) < 0.5);
}

void TestSurvey::powerCurveParsing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("points"); // 0: refused
    QTest::addColumn<double>("powerAt7");
    QTest::addColumn<QString>("error");
    QTest::newRow("a header and commas") << "m/s,kW\n3,0\n11,10\n25,10\n" << 3 << 5.0 << QString();
    QTest::newRow("semicolons, tabs, CRLF and spaces") << "3;0\r\n11\t10\r\n  25   10  \r\n"
                                                       << 3 << 5.0 << QString();
    QTest::newRow("above the last point: cut out") << "3,0\n6,5\n" << 2 << 0.0 << QString();
    QTest::newRow("speeds that fall")
        << "3,0\n11,10\n9,8\n"
        << 0 << 0.0 << "line 3: the speeds must rise from line to line";
    QTest::newRow("a negative power") << "3,0\n11,-1\n"
                                      << 0 << 0.0 << "line 2: speeds and powers must be 0 or more";
    QTest::newRow("one line") << "3,0\n"
                              << 0 << 0.0 << "a power curve needs at least two lines of m/s, kW";
    QTest::newRow("binary noise") << QString::fromLatin1("\x01\x02,\xff\n,,,\n") << 0 << 0.0
                                  << "a power curve needs at least two lines of m/s, kW";
    QString many;
    for (int i = 0; i <= survey::PowerCurve::MaxPoints; ++i)
        many += QStringLiteral("%1,1\n").arg(i);
    QTest::newRow("too many points") << many << 0 << 0.0 << "more than 400 points";
}

void TestSurvey::powerCurveParsing() {
    QFETCH(QString, text);
    QFETCH(int, points);
    QFETCH(double, powerAt7);
    QFETCH(QString, error);
    QString why;
    const std::optional<survey::PowerCurve> curve = survey::PowerCurve::Parse(text, &why);
    QCOMPARE(curve.has_value(), points > 0);
    if (!curve) {
        QCOMPARE(why, error);
        return;
    }
    QCOMPARE(int(curve->Points().size()), points);
    QCOMPARE(curve->PowerAt(7.0), powerAt7);
    QCOMPARE(survey::PowerCurve::Parse(curve->Text(), &why)->Points(), curve->Points());
}

int main(int argc, char** argv) {
    // Months are local: the tests' months are UTC ones.
    qputenv("TZ", "UTC");
    tzset();
    QCoreApplication app(argc, argv);
    TestSurvey test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_survey.moc"
