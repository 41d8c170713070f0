// SPDX-License-Identifier: GPL-3.0-or-later
// Chart geometry on known histories: samples into pixel columns (one min/max pair per column),
// runs broken at gaps, time ticks and value scales, and the wind rose's bins and wedges.
#include "history/ChartGeometry.h"
#include "history/HistoryQuery.h"
#include "history/RoseGeometry.h"

#include <QTimeZone>
#include <QtTest>

#include <cmath>

namespace {

constexpr qint64 kT0 = 1'700'000'400; // a multiple of 600 s

// Seconds rows at one a second: speed and direction (-1: none) by second, absent where
// `present` says so.
template <typename Speed, typename Dir, typename Present>
QVector<WindSecond> Seconds(int count, Speed speed, Dir dir, Present present) {
    QVector<WindSecond> rows;
    for (int s = 0; s < count; ++s) {
        if (!present(s))
            continue;
        WindSecond w;
        w.t = kT0 + s;
        const int d = dir(s);
        w.Add(speed(s), d < 0 ? std::nullopt : std::optional<int>(d));
        rows.append(w);
    }
    return rows;
}

const auto kAlways = [](int) { return true; };

double AngleGap(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

} // namespace

class TstChartGeometry : public QObject {
    Q_OBJECT
private slots:
    void columns_data();
    void columns();
    void decimationKeepsOneColumnPerPixelAndTheSpike();
    void nearestColumnForHover();
    void qualityMarks_data();
    void qualityMarks();
    void ticks_data();
    void ticks();
    void monthTicks_data();
    void monthTicks();
    void speedScale_data();
    void speedScale();
    void readOutBoxStaysInThePlot_data();
    void readOutBoxStaysInThePlot();
    void ringLabelsInTheQuietestGap_data();
    void ringLabelsInTheQuietestGap();
    void valueScale_data();
    void valueScale();
    void rose_data();
    void rose();
    void roseWedgesStackOutward();
};

void TstChartGeometry::columns_data() {
    QTest::addColumn<QVector<WindSecond>>("rows");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("highestGust");
    QTest::addColumn<double>("lowestMean");
    QTest::addColumn<double>("lastDirection"); // NaN: none

    QTest::newRow("steady wind: one flat run")
        << Seconds(
               600, [](int) { return 5.0; }, [](int) { return 270; }, kAlways)
        << 1 << 600 << 5.0 << 5.0 << 270.0;
    QTest::newRow("single gust: the band peaks, the mean stays")
        << Seconds(
               600, [](int s) { return s >= 300 && s < 303 ? 11.0 : 5.0; }, [](int) { return 180; },
               kAlways)
        << 1 << 600 << 11.0 << 5.0 << 180.0;
    QTest::newRow("turning through north")
        << Seconds(
               600, [](int) { return 6.0; }, [](int s) { return (340 + s * 40 / 600) % 360; },
               kAlways)
        << 1 << 600 << 6.0 << 6.0 << 19.0;
    QTest::newRow("gap of three minutes: two runs, nothing across")
        << Seconds(
               600, [](int) { return 4.0; }, [](int) { return 90; },
               [](int s) { return s < 300 || s >= 480; })
        << 2 << 420 << 4.0 << 4.0 << 90.0;
    QTest::newRow("a skipped second is no gap")
        << Seconds(
               600, [](int) { return 4.0; }, [](int) { return 90; },
               [](int s) { return s % 7 != 3; })
        << 1 << 600 - 86 << 4.0 << 4.0 << 90.0;
    QTest::newRow("calm without a vane")
        << Seconds(
               600, [](int) { return 0.2; }, [](int) { return -1; }, kAlways)
        << 1 << 600 << 0.2 << 0.2 << std::nan("");
}

void TstChartGeometry::columns() {
    QFETCH(QVector<WindSecond>, rows);
    QFETCH(int, runs);
    QFETCH(int, columns);
    QFETCH(double, highestGust);
    QFETCH(double, lowestMean);
    QFETCH(double, lastDirection);

    // 600 seconds on 600 pixels: one sample a column.
    const ChartSeries series = HistoryQuery::FromSeconds(rows, 1);
    const TimeAxis axis(kT0, kT0 + 600, 0, 600);
    const QVector<ChartRun> result = ChartGeometry::Columns(series, axis);
    QCOMPARE(result.size(), runs);
    int count = 0;
    double low = 1e9;
    int lastX = -1;
    for (const ChartRun& run : result) {
        QVERIFY(!run.isEmpty());
        for (const ChartColumn& c : run) {
            QVERIFY2(c.x > lastX, "columns rise and never repeat");
            lastX = c.x;
            low = std::min(low, c.mean);
            QVERIFY(c.low <= c.mean + 1e-9 && c.mean <= c.high + 1e-9);
            ++count;
        }
    }
    QCOMPARE(count, columns);
    QCOMPARE(ChartGeometry::Highest(result), highestGust);
    QCOMPARE(low, lowestMean);
    const std::optional<double> dir = result.last().last().direction;
    if (std::isnan(lastDirection))
        QVERIFY(!dir);
    else
        QVERIFY2(dir && AngleGap(*dir, lastDirection) < 0.01, qPrintable(QString::number(*dir)));
    // Where a gap is, the runs stop before it and start after it.
    if (runs == 2) {
        QVERIFY(result[0].last().x < 300);
        QVERIFY(result[1].first().x >= 480);
    }
}

void TstChartGeometry::decimationKeepsOneColumnPerPixelAndTheSpike() {
    // A day of seconds with one 3-second spike, onto 1000 pixels.
    QVector<WindSecond> rows;
    for (int s = 0; s < 86400; ++s) {
        WindSecond w;
        w.t = kT0 + s;
        w.Add(s >= 50000 && s < 50003 ? 30.0 : 3.0 + (s % 17) * 0.1, (s / 60) % 360);
        rows.append(w);
    }
    const ChartSeries series = HistoryQuery::FromSeconds(rows, 87);
    const TimeAxis axis(kT0, kT0 + 86400, 0, 1000);
    const QVector<ChartRun> runs = ChartGeometry::Columns(series, axis);
    QCOMPARE(runs.size(), 1);
    QVERIFY(runs[0].size() <= 1000);
    QVERIFY(runs[0].size() >= 990);
    double highest = 0.0;
    int spikeX = -1;
    for (const ChartColumn& c : runs[0]) {
        if (c.high > highest) {
            highest = c.high;
            spikeX = c.x;
        }
    }
    QCOMPARE(highest, 30.0);
    QCOMPARE(ChartGeometry::Highest(runs), 30.0);
    // The spike's seconds share the sample starting at 50,383 s after the axis's whole 87 s.
    QCOMPARE(spikeX, 579);
}

void TstChartGeometry::qualityMarks_data() {
    QTest::addColumn<qint64>("step");
    QTest::addColumn<QList<int>>("failed");  // seconds (of 30 at 3 m/s) judged failed (200 m/s)
    QTest::addColumn<QList<int>>("suspect"); // and suspect
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("unusable");
    QTest::addColumn<int>("failedColumns");
    QTest::addColumn<int>("suspectSpans");
    QTest::newRow("a failed second among good ones: counted, in no figure")
        << qint64(10) << QList<int>{15} << QList<int>{} << 3 << 0 << 1 << 0;
    QTest::newRow("a step of failed seconds only: no sample, a mark, no gap")
        << qint64(1) << QList<int>{5, 20} << QList<int>{} << 28 << 2 << 2 << 0;
    QTest::newRow("neighbouring suspect seconds: one hatched span")
        << qint64(1) << QList<int>{} << QList<int>{10, 11, 12} << 30 << 0 << 0 << 1;
    QTest::newRow("suspect seconds far apart: a span each")
        << qint64(1) << QList<int>{} << QList<int>{2, 27} << 30 << 0 << 0 << 2;
}

void TstChartGeometry::qualityMarks() {
    QFETCH(qint64, step);
    QFETCH(QList<int>, failed);
    QFETCH(QList<int>, suspect);
    QFETCH(int, samples);
    QFETCH(int, unusable);
    QFETCH(int, failedColumns);
    QFETCH(int, suspectSpans);
    QVector<WindSecond> rows = Seconds(
        30, [&](int s) { return failed.contains(s) ? 200.0 : 3.0; }, [](int) { return 90; },
        kAlways);
    for (WindSecond& w : rows) {
        const int s = int(w.t - kT0);
        if (failed.contains(s))
            w.qc.speed = wind::QcFlag::Fail;
        if (suspect.contains(s))
            w.qc.speed = wind::QcFlag::Suspect;
    }
    const ChartSeries series = HistoryQuery::FromSeconds(rows, step);
    QCOMPARE(series.samples.size(), samples);
    QCOMPARE(series.unusable.size(), unusable);
    int failedCount = 0, suspectCount = 0;
    for (const ChartSample& s : series.samples) {
        QCOMPARE(s.meanHigh, 3.0);
        failedCount += s.failedSeconds;
        suspectCount += s.suspectSeconds;
    }
    for (const ChartSample& s : series.unusable)
        failedCount += s.failedSeconds;
    QCOMPARE(failedCount, failed.size());
    QCOMPARE(suspectCount, suspect.size());
    // 10 pixels a second: each second its own column.
    const TimeAxis axis(kT0, kT0 + 30, 0, 300);
    const QVector<ChartRun> runs = ChartGeometry::Columns(series, axis);
    QCOMPARE(runs.size(), 1);
    QCOMPARE(ChartGeometry::Highest(runs), 3.0);
    QCOMPARE(ChartGeometry::FailedColumns(series, axis).size(), failedColumns);
    QCOMPARE(ChartGeometry::SuspectSpans(runs, 12).size(), suspectSpans);
}

void TstChartGeometry::nearestColumnForHover() {
    const ChartSeries series =
        HistoryQuery::FromSeconds(Seconds(
                                      600, [](int s) { return s * 0.01; }, [](int) { return 0; },
                                      [](int s) { return s < 100 || s > 200; }),
                                  1);
    const TimeAxis axis(kT0, kT0 + 600, 0, 600);
    const QVector<ChartRun> runs = ChartGeometry::Columns(series, axis);
    const std::optional<ChartColumn> hit = ChartGeometry::Nearest(runs, 50.4);
    QVERIFY(hit);
    QCOMPARE(hit->t, kT0 + 50);
    QVERIFY(!ChartGeometry::Nearest(runs, 150.0)); // in the gap: nothing to read out
}

void TstChartGeometry::ticks_data() {
    QTest::addColumn<qint64>("span");
    QTest::addColumn<int>("offset");
    QTest::addColumn<qint64>("step");
    QTest::addColumn<QString>("firstLabel");
    QTest::addColumn<QString>("midnightLabel"); // the label of the tick at local midnight

    // 1,700,000,400 is Tuesday 14 November 2023, 22:20:00 UTC.
    QTest::newRow("10 minutes on 800 px: every 2 minutes") << 600LL << 0 << 120LL << "22:20"
                                                           << "";
    QTest::newRow("1 hour: every 10 minutes, local clock +1 h")
        << 3600LL << 3600 << 600LL << "23:20"
        << "Wed 15 Nov";
    QTest::newRow("1 hour before midnight, local clock -1 h") << 3600LL << -3600 << 600LL << "21:20"
                                                              << "";
    QTest::newRow("24 hours: every 3 hours, the new day by its date")
        << 86400LL << 0 << 10800LL << "Wed 15 Nov"
        << "Wed 15 Nov";
    QTest::newRow("24 hours, local clock +5 h: midnight falls later")
        << 86400LL << 5 * 3600 << 10800LL << "06:00"
        << "Thu 16 Nov";
    QTest::newRow("7 days: every day, dates") << 7 * 86400LL << 0 << 86400LL << "15 Nov"
                                              << "";
}

void TstChartGeometry::ticks() {
    QFETCH(qint64, span);
    QFETCH(int, offset);
    QFETCH(qint64, step);
    QFETCH(QString, firstLabel);
    QFETCH(QString, midnightLabel);
    const TimeAxis axis(kT0, kT0 + span, 0, 800);
    QCOMPARE(TimeAxis::StepFor(span, 800, 90), step);
    const QVector<TimeAxis::Tick> ticks = axis.Ticks(offset, 90);
    QVERIFY(!ticks.isEmpty());
    QCOMPARE(ticks.first().label, firstLabel);
    QStringList majors;
    for (int i = 0; i < ticks.size(); ++i) {
        QVERIFY(ticks[i].x >= 0 && ticks[i].x <= 800);
        QCOMPARE((ticks[i].t + offset) % step, 0);
        if (i > 0)
            QVERIFY(ticks[i].x - ticks[i - 1].x >= 90 - 1e-9);
        // On a clock axis only local midnight is major, and it says the date.
        if (step < 86400) {
            QCOMPARE(ticks[i].major, (ticks[i].t + offset) % 86400 == 0);
            if (ticks[i].major)
                majors << ticks[i].label;
        }
    }
    QCOMPARE(majors, midnightLabel.isEmpty() ? QStringList() : QStringList{midnightLabel});
}

void TstChartGeometry::monthTicks_data() {
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<qint64>("span");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QStringList>("labels");

    const QDateTime dec13(QDate(2025, 12, 13), QTime(7, 0), Qt::UTC);
    QTest::newRow("1 year on 800 px: every 2 months, the year at January")
        << dec13 << 365LL * 86400 << 0 << QStringList{"2026", "Mar", "May", "Jul", "Sep", "Nov"};
    QTest::newRow("1 year on 800 px, local clock +2 h")
        << dec13 << 365LL * 86400 << 7200 << QStringList{"2026", "Mar", "May", "Jul", "Sep", "Nov"};
    QTest::newRow("two years: every 3 months")
        << QDateTime(QDate(2024, 2, 10), QTime(0, 0), Qt::UTC) << 730LL * 86400 << 0
        << QStringList{"Apr", "Jul", "Oct", "2025", "Apr", "Jul", "Oct", "2026"};
}

void TstChartGeometry::monthTicks() {
    QFETCH(QDateTime, from);
    QFETCH(qint64, span);
    QFETCH(int, offset);
    QFETCH(QStringList, labels);
    const qint64 t0 = from.toSecsSinceEpoch();
    const TimeAxis axis(t0, t0 + span, 0, 800);
    const QVector<TimeAxis::Tick> ticks = axis.Ticks(offset, 90);
    QStringList shown;
    for (int i = 0; i < ticks.size(); ++i) {
        shown << ticks[i].label;
        // Each at local midnight on the first of a month; January is major.
        const QDateTime local = QDateTime::fromSecsSinceEpoch(ticks[i].t, QTimeZone(offset));
        QCOMPARE(local.time(), QTime(0, 0));
        QCOMPARE(local.date().day(), 1);
        QCOMPARE(ticks[i].major, local.date().month() == 1);
        QVERIFY(ticks[i].t >= t0 && ticks[i].t <= t0 + span);
        if (i > 0)
            QVERIFY(ticks[i].x - ticks[i - 1].x >= 90 - 1e-9);
    }
    QCOMPARE(shown, labels);
}

void TstChartGeometry::speedScale_data() {
    QTest::addColumn<double>("highest");
    QTest::addColumn<double>("alarm"); // 0: none
    QTest::addColumn<double>("top");
    QTest::addColumn<bool>("alarmShown");

    QTest::newRow("no alarm") << 48.0 << 0.0 << 50.0 << false;
    QTest::newRow("steady wind at a round value: room above it") << 5.0 << 0.0 << 6.0 << false;
    QTest::newRow("alarm inside the scale") << 48.0 << 45.0 << 50.0 << true;
    QTest::newRow("alarm at the top of the scale: room above it") << 48.0 << 50.0 << 60.0 << true;
    QTest::newRow("alarm just under the top: room above it") << 47.0 << 49.0 << 60.0 << true;
    QTest::newRow("alarm above the wind, near it") << 30.0 << 40.0 << 50.0 << true;
    QTest::newRow("alarm far above the wind: out of sight") << 9.0 << 40.0 << 10.0 << false;
}

void TstChartGeometry::speedScale() {
    QFETCH(double, highest);
    QFETCH(double, alarm);
    QFETCH(double, top);
    QFETCH(bool, alarmShown);
    const ValueScale scale =
        ChartGeometry::SpeedScale(highest, alarm > 0 ? std::optional<double>(alarm) : std::nullopt);
    QCOMPARE(scale.top, top);
    QVERIFY(scale.top >= highest);
    if (alarmShown)
        QVERIFY2(scale.top - alarm >= scale.step / 4.0, "the alarm line is clear of the border");
    else if (alarm > 0)
        QVERIFY(alarm > scale.top);
}

void TstChartGeometry::readOutBoxStaysInThePlot_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("left");     // where the box starts
    const QRect plot(52, 8, 700, 300); // right edge 751
    QTest::newRow("middle: right of the line") << 300 << 308;
    QTest::newRow("near the right edge: left of the line") << 700 << 700 - 8 - 200;
    QTest::newRow("near the left edge of a narrow plot: never into the margin") << 60 << 68;
    QTest::newRow("left of the plot") << 10 << 53;
}

void TstChartGeometry::readOutBoxStaysInThePlot() {
    QFETCH(int, x);
    QFETCH(int, left);
    const QRect plot(52, 8, 700, 300);
    const QRect box = ChartGeometry::ReadOutBox(plot, x, QSize(200, 18));
    QCOMPARE(box.left(), left);
    QCOMPARE(box.size(), QSize(200, 18));
    QVERIFY(plot.contains(box));
    // A box wider than the space on either side of the line still stays inside.
    const QRect wide = ChartGeometry::ReadOutBox(plot, 400, QSize(600, 18));
    QVERIFY(plot.contains(wide));
}

void TstChartGeometry::ringLabelsInTheQuietestGap_data() {
    QTest::addColumn<QVector<QPointF>>("winds"); // (speed m/s, direction)
    QTest::addColumn<double>("labelDegrees");
    QTest::newRow("nothing yet: towards the north-east") << QVector<QPointF>{} << 56.25;
    QTest::newRow("steady north-east: past the wedge")
        << QVector<QPointF>(50, QPointF(5, 45)) << 78.75;
    QVector<QPointF> allRound;
    for (int s = 0; s < 16; ++s)
        allRound += QVector<QPointF>(s == 9 || s == 10 ? 1 : 10, QPointF(5, s * 22.5));
    QTest::newRow("wind from everywhere: between the two shortest sectors")
        << allRound << 9 * 22.5 + 11.25;
}

void TstChartGeometry::ringLabelsInTheQuietestGap() {
    QFETCH(QVector<QPointF>, winds);
    QFETCH(double, labelDegrees);
    WindRoseBins bins;
    for (const QPointF& w : winds)
        bins.Add(w.x(), w.y());
    const RoseLayout layout = RoseGeometry::Layout(bins, 200, 20);
    QCOMPARE(layout.labelDegrees, labelDegrees);
    // Always in a gap between sectors, never across a wedge's middle.
    QCOMPARE(std::fmod(layout.labelDegrees - 11.25, 22.5), 0.0);
}

void TstChartGeometry::valueScale_data() {
    QTest::addColumn<double>("highest");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("step");
    QTest::newRow("light wind") << 3.2 << 4.0 << 1.0;
    QTest::newRow("fresh wind") << 11.0 << 12.0 << 2.0;
    QTest::newRow("exactly round") << 10.0 << 10.0 << 2.0;
    QTest::newRow("storm in knots") << 57.0 << 60.0 << 10.0;
    QTest::newRow("nothing yet") << 0.0 << 1.0 << 0.2;
}

void TstChartGeometry::valueScale() {
    QFETCH(double, highest);
    QFETCH(double, top);
    QFETCH(double, step);
    const ValueScale s = ValueScale::For(highest, 6);
    QCOMPARE(s.top, top);
    QCOMPARE(s.step, step);
}

void TstChartGeometry::rose_data() {
    QTest::addColumn<QVector<QPointF>>("winds"); // (speed m/s, direction or -1)
    QTest::addColumn<QVector<int>>("sectors");   // the sectors that get wedges
    QTest::addColumn<double>("calmPercent");
    QTest::addColumn<int>("wedges");

    QVector<QPointF> steady(100, QPointF(5.0, 270.0));
    QTest::newRow("steady west: one wedge") << steady << QVector<int>{12} << 0.0 << 1;
    QVector<QPointF> turning;
    for (int i = 0; i < 40; ++i)
        turning.append(QPointF(6.0, std::fmod(340.0 + i, 360.0)));
    QTest::newRow("turning through north") << turning << QVector<int>{15, 0, 1} << 0.0 << 3;
    QVector<QPointF> calm(50, QPointF(0.2, 90.0));
    calm += QVector<QPointF>(50, QPointF(0.6, 90.0));
    QTest::newRow("half calm") << calm << QVector<int>{4} << 50.0 << 1;
    QVector<QPointF> noVane(10, QPointF(5.0, -1.0));
    noVane += QVector<QPointF>(10, QPointF(0.1, -1.0));
    QTest::newRow("no direction: only calms count") << noVane << QVector<int>{} << 100.0 << 0;
}

void TstChartGeometry::rose() {
    QFETCH(QVector<QPointF>, winds);
    QFETCH(QVector<int>, sectors);
    QFETCH(double, calmPercent);
    QFETCH(int, wedges);
    WindRoseBins bins;
    for (const QPointF& w : winds)
        bins.Add(w.x(), w.y() < 0 ? std::nan("") : w.y());
    const RoseLayout layout = RoseGeometry::Layout(bins, 200, 20);
    QCOMPARE(layout.calmPercent, calmPercent);
    QCOMPARE(layout.wedges.size(), wedges);
    for (const RoseWedge& w : layout.wedges) {
        QVERIFY2(sectors.contains(w.sector), qPrintable(QString::number(w.sector)));
        // Centred on its compass point, with a small gap to the neighbours.
        const double centre = std::fmod(w.startDegrees + w.spanDegrees / 2.0, 360.0);
        QVERIFY(AngleGap(centre, w.sector * 22.5) < 1e-9);
        QVERIFY(w.inner >= 20.0 && w.outer <= 200.0 + 1e-9);
    }
    QVERIFY(!layout.rings.isEmpty());
    QVERIFY(std::abs(layout.rings.last().radius - 200.0) < 1e-9);
    QCOMPARE(layout.rings.last().percent, layout.scalePercent);
}

void TstChartGeometry::roseWedgesStackOutward() {
    // North: 10 % force 1-2, 20 % force 4; east: 30 % force 7+; 40 % calm.
    WindRoseBins bins;
    for (int i = 0; i < 10; ++i)
        bins.Add(2.0, 0.0);
    for (int i = 0; i < 20; ++i)
        bins.Add(6.0, 5.0);
    for (int i = 0; i < 30; ++i)
        bins.Add(20.0, 95.0);
    for (int i = 0; i < 40; ++i)
        bins.Add(0.1, 180.0);
    const RoseLayout layout = RoseGeometry::Layout(bins, 120, 20);
    QCOMPARE(layout.calmPercent, 40.0);
    QCOMPARE(layout.scalePercent, 30.0);
    QCOMPARE(layout.wedges.size(), 3);
    const RoseWedge& n1 = layout.wedges[0];
    const RoseWedge& n2 = layout.wedges[1];
    const RoseWedge& e = layout.wedges[2];
    QCOMPARE(n1.sector, 0);
    QCOMPARE(n1.klass, 0);
    QCOMPARE(n2.klass, 2);
    QCOMPARE(n2.inner, n1.outer);
    QCOMPARE(n1.inner, 20.0);
    QCOMPARE(n2.outer, 120.0); // 30 % of 30 % reaches the rim
    QCOMPARE(e.sector, 4);
    QCOMPARE(e.klass, 5);
    QCOMPARE(e.outer, 120.0);
}

QTEST_GUILESS_MAIN(TstChartGeometry)
#include "tst_chartgeometry.moc"
