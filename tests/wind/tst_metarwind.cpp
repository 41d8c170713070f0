// SPDX-License-Identifier: GPL-3.0-or-later
// The aviation wind group on known winds (calm, variable directions, gusts, the top of the
// scale, a discontinuity, failed seconds and missing data), every group read back by an
// independent METAR parser; runway components in closed form; crosswind coverage over minutes
// whose answer is known.
#include "wind/MetarWind.h"
#include "wind/Runways.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <cmath>

using wind::GroupForm;
using wind::GroupUnit;
using wind::MetarWind;
using wind::WindGroup;

namespace {

// Every fed second counts up from this one.
constexpr qint64 kStart = 1'700'000'000;  // UTC seconds
// 1852 m per nautical mile over 3600 s, so 12 kt is about 6.173 m/s.
constexpr double kKnot = 1852.0 / 3600.0; // m/s
// MakeSecond turns this direction into a reading with no direction at all.
constexpr int kNoDirection = -1;
// MakeSecond turns this speed into a second flagged as a failed spike.
constexpr double kFailed = -1.0;

// A stretch of seconds with one speed (m/s; kFailed: judged failed) and one direction.
struct Stretch {
    int seconds;
    double speedMps;
    int direction = 270;
    // With 2, a 600-s stretch gives 300 readings, but time still advances every second.
    int every = 1; // a reading every this many seconds
};
using Wind = QList<Stretch>;

// A failed second carries 150 m/s from 270 with a QC fail flag. If it were counted, the mean and
// gust would rise far above 12 kt, so rows expecting 27012KT show it is left out.
WindSecond MakeSecond(qint64 t, double mps, int direction) {
    WindSecond s;
    s.t = t;
    if (mps == kFailed) {
        s.Add(150.0, 270);
        s.qc.speed = wind::QcFlag::Fail;
        s.qc.reasons = wind::QcSpike;
        return s;
    }
    s.Add(mps, direction == kNoDirection ? std::nullopt : std::optional<int>(direction));
    return s;
}

// Feeds the stretches one after the other, ending at the returned second.
qint64 Feed(MetarWind& metar, const Wind& wind) {
    // t advances for every second of each stretch, even one with no reading, so sparse stretches
    // still take their full time. It returns the last second: a single 600-s stretch ends at
    // kStart+599, and the table calls Group at end+1.
    qint64 t = kStart;
    for (const Stretch& s : wind)
        for (int i = 0; i < s.seconds; ++i, ++t)
            if (i % s.every == 0)
                metar.Add(MakeSecond(t, s.speedMps, s.direction));
    return t - 1;
}

// Blocks of 30 s at each of `directions`, over ten minutes.
Wind Swing(double mps, const QList<int>& directions) {
    // Twenty 30-s blocks make 600 s, with directions cycling. {240, 300} gives ten blocks of each.
    Wind w;
    for (int i = 0; i < 20; ++i)
        w.append(Stretch{30, mps, directions[i % directions.size()]});
    return w;
}

} // namespace

class tst_metarwind : public QObject {
    Q_OBJECT
private slots:
    void groupsByTheRules_data();
    void groupsByTheRules();
    void everyGroupReadsBackInAnIndependentParser();
    void discontinuityStartsThePeriod();
    void componentsInClosedForm_data();
    void componentsInClosedForm();
    void runwaysFromTheSetting_data();
    void runwaysFromTheSetting();
    void coverageOfKnownMinutes();
    void designatorsThatDoNotFitTheirHeading_data();
    void designatorsThatDoNotFitTheirHeading();

private:
    // Every group a test made, for the independent parser.
    static QList<QPair<QString, WindGroup>> sProduced;
    // The unit follows the group's suffix: text ending in "MPS" is metres per second, anything
    // else knots.
    static GroupUnit sUnitOf(const QString& text) {
        return text.endsWith(QLatin1String("MPS")) ? GroupUnit::MetresPerSecond : GroupUnit::Knots;
    }
};

// Filled by each groupsByTheRules row and read by everyGroupReadsBackInAnIndependentParser, which
// needs QtTest to run the slots in their declared order.
QList<QPair<QString, WindGroup>> tst_metarwind::sProduced;

void tst_metarwind::groupsByTheRules_data() {
    QTest::addColumn<Wind>("wind");
    QTest::addColumn<bool>("local");
    QTest::addColumn<bool>("mps");
    QTest::addColumn<QString>("expected");

    const double kt12 = 12 * kKnot;
    // 0.4 m/s is about 0.78 kt, under 1 kt, so it is reported as calm with direction 000.
    QTest::newRow("0.4 m/s is calm") << Wind{{600, 0.4, 270}} << false << false << "00000KT";
    QTest::newRow("0.4 m/s is calm in m/s") << Wind{{600, 0.4, 270}} << false << true << "00000MPS";
    QTest::newRow("steady 12 kt from the west")
        << Wind{{600, kt12, 270}} << false << false << "27012KT";
    // A direction of 2 rounds to the nearest ten, 0, which is written as 360.
    QTest::newRow("north is 360") << Wind{{600, kt12, 2}} << false << false << "36012KT";
    QTest::newRow("6 m/s from the east in m/s")
        << Wind{{600, 6.0, 90}} << false << true << "09006MPS";
    // A 60° range at 2 kt is reported as VRB without a mean direction.
    QTest::newRow("60 degree swing at 2 kt is VRB")
        << Swing(2 * kKnot, {240, 300}) << false << false << "VRB02KT";
    // A 90° range from 230 to 320 at 12 kt keeps the mean direction and adds the extremes.
    QTest::newRow("90 degree swing at 12 kt gives the extremes")
        << Swing(kt12, {230, 270, 320}) << false << false << "27012KT 230V320";
    // A 50° range is too narrow for extremes.
    QTest::newRow("50 degree swing at 12 kt gives no extremes")
        << Swing(kt12, {245, 295}) << false << false << "27012KT";
    QTest::newRow("180 degree swing at 12 kt is VRB")
        << Swing(kt12, {180, 270, 360}) << false << false << "VRB12KT";
    // 597 s at b and one 3-s gust of 22 kt: the mean is exactly 12 kt.
    const double base = (7200.0 - 66.0) / 597.0;
    // 22 − 12 = 10 kt over the mean, exactly the gust threshold.
    QTest::newRow("gust of mean + 10 kt is reported")
        << Wind{{300, base * kKnot}, {3, 22 * kKnot}, {297, base * kKnot}} << false << false
        << "27012G22KT";
    // Here 597·b + 65.7 = 7200, so the mean is still 12 kt and the gust is 9.9 kt over it, below
    // the threshold.
    const double baseLess = (7200.0 - 3 * 21.9) / 597.0;
    QTest::newRow("gust of mean + 9.9 kt is not")
        << Wind{{300, baseLess * kKnot}, {3, 21.9 * kKnot}, {297, baseLess * kKnot}} << false
        << false << "27012KT";
    // 100 kt is over the two-digit limit in knots, so it becomes P99; 99 kt is still written as it
    // is.
    QTest::newRow("100 kt is P99KT")
        << Wind{{600, 100 * kKnot, 270}} << false << false << "270P99KT";
    QTest::newRow("99 kt is written")
        << Wind{{600, 99 * kKnot, 270}} << false << false << "27099KT";
    QTest::newRow("50 m/s is P49MPS") << Wind{{600, 50.0, 270}} << false << true << "270P49MPS";
    // A 40° veer held for 180 s at 15 kt starts a new period, so only the wind after it is
    // reported. Held for 60 s it does not: the mean (540·270+60·310)/600 = 274 rounds to 270.
    QTest::newRow("40 degree veer at 15 kt lasting 3 minutes: only the data after it")
        << Wind{{420, 15 * kKnot, 270}, {180, 15 * kKnot, 310}} << false << false << "31015KT";
    QTest::newRow("40 degree veer lasting 1 minute: the whole period")
        << Wind{{540, 15 * kKnot, 270}, {60, 15 * kKnot, 310}} << false << false << "27015KT";
    QTest::newRow("speed up by 12 kt for 3 minutes: only the data after it")
        << Wind{{420, 10 * kKnot, 270}, {180, 22 * kKnot, 270}} << false << false << "27022KT";
    QTest::newRow("failed seconds are left out")
        << Wind{{100, kt12}, {1, kFailed}, {200, kt12}, {1, kFailed}, {298, kt12}} << false << false
        << "27012KT";
    // 200 repeats of two good seconds and one failed second make 600 s with 200 failed, which
    // counts as missing.
    Wind third;
    for (int i = 0; i < 200; ++i)
        third << Stretch{2, kt12} << Stretch{1, kFailed};
    QTest::newRow("a third of the seconds failed is missing")
        << third << false << false << "/////KT";
    // With every set to 1000, the first 200 s give one reading at their start and then silence.
    QTest::newRow("silent for the first 200 s is missing")
        << Wind{{200, kt12, 270, 1000}, {400, kt12}} << false << false << "/////KT";
    QTest::newRow("a board slower than a line a second is not missing")
        << Wind{{600, kt12, 270, 2}} << false << false << "27012KT";
    // The direction is unknown but the speed is known, so g.missing stays false even though the
    // text starts "///".
    QTest::newRow("wind without a vane")
        << Wind{{600, kt12, kNoDirection}} << false << false << "///12KT";
    // The 10-minute mean is (480·10+120·16)/600 = 11.2, so 11 kt; the last 2 minutes hold only 16
    // kt.
    const Wind rising{{480, 10 * kKnot, 270}, {120, 16 * kKnot, 270}};
    QTest::newRow("10-minute mean of a rising wind") << rising << false << false << "27011KT";
    QTest::newRow("2-minute mean of a rising wind") << rising << true << false << "27016KT";
    // The 25 kt gust at 300..302 s lies outside the last 2 minutes, yet the local form still
    // reports it.
    QTest::newRow("2-minute form keeps the 10-minute gust")
        << Wind{{300, 12 * kKnot}, {3, 25 * kKnot}, {297, 12 * kKnot}} << true << false
        << "27012G25KT";
}

void tst_metarwind::groupsByTheRules() {
    QFETCH(Wind, wind);
    QFETCH(bool, local);
    QFETCH(bool, mps);
    QFETCH(QString, expected);
    MetarWind metar;
    const qint64 end = Feed(metar, wind);
    const WindGroup g = metar.Group(end + 1, local ? GroupForm::Local : GroupForm::Metar,
                                    mps ? GroupUnit::MetresPerSecond : GroupUnit::Knots);
    QCOMPARE(g.text, expected);
    // A group counts as missing exactly when its text starts with five slashes.
    QCOMPARE(g.missing, expected.startsWith(QLatin1String("/////")));
    sProduced.append({g.text, g});
}

void tst_metarwind::everyGroupReadsBackInAnIndependentParser() {
    QVERIFY2(!sProduced.isEmpty(), "the table ran first");
    QByteArray input;
    QList<QPair<QString, WindGroup>> checked;
    for (const auto& produced : sProduced) {
        // The parser knows neither "P99" speeds nor a missing direction ("///12KT"): those rows
        // are checked by their exact text.
        if (produced.first.contains(QLatin1Char('P')) ||
            (produced.first.startsWith(QLatin1String("///")) && !produced.second.missing))
            continue;
        // One group per line, in the same order as checked, so output line i belongs to
        // checked[i].
        input += produced.first.toLatin1() + '\n';
        checked.append(produced);
    }
    QProcess node;
    // NODE_PROGRAM and METAR_PARSE_SCRIPT come from the build. Closing its input ends the parser's
    // read.
    node.start(QStringLiteral(NODE_PROGRAM), {QStringLiteral(METAR_PARSE_SCRIPT)});
    QVERIFY(node.waitForStarted());
    node.write(input);
    node.closeWriteChannel();
    QVERIFY(node.waitForFinished(60000));
    QCOMPARE(node.exitCode(), 0);
    const QList<QByteArray> lines = node.readAllStandardOutput().trimmed().split('\n');
    QCOMPARE(lines.size(), checked.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject o = QJsonDocument::fromJson(lines[i]).object();
        const WindGroup& g = checked[i].second;
        // Per-unit thresholds give the suffix, the factor from m/s, and the gust margin in that
        // unit.
        const auto& th = MetarWind::ThresholdsOf(sUnitOf(g.text));
        const QByteArray what = g.text.toLatin1();
        QVERIFY2(o.value("error").isNull(), what);
        if (g.missing) {
            QVERIFY2(o.value("speed").isNull(), what);
            continue;
        }
        QVERIFY2(o.value("unit").toString() == QString::fromLatin1(th.suffix), what);
        if (g.calm) {
            QCOMPARE(o.value("direction").toInt(-1), 0);
            QCOMPARE(o.value("speed").toInt(-1), 0);
            continue;
        }
        // The parser's speed must equal the two digits the code writes for the mean converted into
        // the group's unit.
        QCOMPARE(o.value("speed").toInt(),
                 MetarWind::SpeedDigits(g.meanMps * th.perMps, th).toInt());
        if (g.variable) {
            QCOMPARE(o.value("direction").toString(), QStringLiteral("VRB"));
        } else if (g.direction) {
            QCOMPARE(o.value("direction").toInt(), g.reportedDirection);
            // std::remainder folds the difference into −180..180. For example 360 reported for a
            // mean of 2 gives remainder(358, 360) = −2, within the 5° of rounding to tens.
            QVERIFY2(std::fabs(std::remainder(g.reportedDirection - *g.direction, 360.0)) <=
                         5.0 + 1e-9,
                     what);
        }
        if (g.gustMps) {
            // The gust is rounded half up and must exceed the mean by at least the margin,
            // converted back to m/s (10 kt in knots).
            QCOMPARE(o.value("gust").toInt(), int(std::floor(*g.gustMps * th.perMps + 0.5)));
            QVERIFY2(*g.gustMps - g.meanMps >= th.gustOver / th.perMps - 1e-9, what);
        } else {
            QVERIFY2(o.value("gust").isNull(), what);
        }
        if (g.extremeFrom) {
            QCOMPARE(o.value("minVariation").toInt(), *g.extremeFrom);
            QCOMPARE(o.value("maxVariation").toInt(), *g.extremeTo);
        } else {
            QVERIFY2(o.value("minVariation").isNull(), what);
        }
    }
}

// Here Group is asked at end itself, and the period is expected to run from the change at
// kStart+420 up to end.
void tst_metarwind::discontinuityStartsThePeriod() {
    MetarWind metar;
    const qint64 end = Feed(metar, {{420, 15 * kKnot, 270}, {180, 15 * kKnot, 310}});
    const WindGroup g = metar.Group(end, GroupForm::Metar, GroupUnit::Knots);
    QVERIFY(g.discontinuityAt);
    QCOMPARE(*g.discontinuityAt, kStart + 420);
    QCOMPARE(g.from, kStart + 420);
    QCOMPARE(g.to, end);
    // A gust before the change is not the period's.
    MetarWind gusty;
    // A 40 kt gust at 10..12 s comes before the veer at 420 s, so the period after the change
    // shows no gust.
    const qint64 last = Feed(gusty, {{10, 15 * kKnot, 270},
                                     {3, 40 * kKnot, 270},
                                     {407, 15 * kKnot, 270},
                                     {180, 15 * kKnot, 320}});
    const WindGroup h = gusty.Group(last, GroupForm::Metar, GroupUnit::Knots);
    QCOMPARE(h.text, QStringLiteral("32015KT"));
}

void tst_metarwind::componentsInClosedForm_data() {
    QTest::addColumn<int>("direction"); // -1: calm, -2: variable
    QTest::addColumn<double>("meanKt");
    QTest::addColumn<double>("gustKt");  // the highest 3-s gust, 0: none
    QTest::addColumn<bool>("reported");  // whether the group reports that gust
    QTest::addColumn<double>("limitKt"); // 0: none
    // The end "27" (heading 270 true): headwind, crosswind, gust crosswind, side, favoured.
    QTest::addColumn<double>("headwindKt");
    QTest::addColumn<double>("crosswindKt");
    QTest::addColumn<double>("crosswindGustKt");
    QTest::addColumn<QString>("side");
    QTest::addColumn<bool>("favoured");
    QTest::addColumn<bool>("limitExceeded");

    // Headwinds at 30° off the runway: 20·cos 30° ≈ 17.32 kt and 16·cos 30° ≈ 13.86 kt.
    const double h30 = 20 * std::sqrt(3.0) / 2;
    const double h16 = 16 * std::sqrt(3.0) / 2;
    // From 300 onto 270, the crosswind is 20·sin 30° = 10 kt, positive on the right.
    QTest::newRow("20 kt 30 degrees right of 27")
        << 300 << 20.0 << 0.0 << false << 0.0 << h30 << 10.0 << 10.0 << "right" << true << false;
    QTest::newRow("20 kt 30 degrees left of 27")
        << 240 << 20.0 << 0.0 << false << 0.0 << h30 << -10.0 << -10.0 << "left" << true << false;
    // From 060 the angle is 150°: headwind 20·cos 150° ≈ −17.32 and crosswind 10 kt, so 09 is
    // favoured instead.
    QTest::newRow("tailwind on 27 favours 09")
        << 60 << 20.0 << 0.0 << false << 0.0 << -h30 << 10.0 << 10.0 << "right" << false << false;
    // The reported 30 kt gust gives 30·sin 30° = 15 kt across, equal to the limit, which already
    // counts as exceeded.
    QTest::newRow("gust crosswind reaches the limit")
        << 300 << 16.0 << 30.0 << true << 15.0 << h16 << 8.0 << 15.0 << "right" << true << true;
    // The unreported 24 kt gust still gives 12 kt across, equal to the 12 kt limit.
    QTest::newRow("unreported gust still counts across")
        << 300 << 16.0 << 24.0 << false << 12.0 << h16 << 8.0 << 12.0 << "right" << true << true;
    QTest::newRow("mean crosswind under the limit")
        << 300 << 20.0 << 0.0 << false << 15.0 << h30 << 10.0 << 10.0 << "right" << true << false;
    // From 360 the wind is fully across at 12 kt with zero headwind, so neither end is favoured.
    QTest::newRow("straight across")
        << 360 << 12.0 << 0.0 << false << 12.0 << 0.0 << 12.0 << 12.0 << "right" << false << true;
    QTest::newRow("calm") << -1 << 0.0 << 0.0 << false << 10.0 << 0.0 << 0.0 << 0.0 << "" << false
                          << false;
    // A NaN headwind means no headwind is given, and the whole 8 kt is taken as across.
    QTest::newRow("variable: the whole wind may be across")
        << -2 << 8.0 << 0.0 << false << 8.0 << qQNaN() << 8.0 << 8.0 << "variable" << false << true;
}

void tst_metarwind::componentsInClosedForm() {
    QFETCH(int, direction);
    QFETCH(double, meanKt);
    QFETCH(double, gustKt);
    QFETCH(bool, reported);
    QFETCH(double, limitKt);
    QFETCH(double, headwindKt);
    QFETCH(double, crosswindKt);
    QFETCH(double, crosswindGustKt);
    QFETCH(QString, side);
    QFETCH(bool, favoured);
    QFETCH(bool, limitExceeded);

    WindGroup g;
    g.missing = false;
    g.calm = direction == -1;
    g.variable = direction == -2;
    if (direction >= 0)
        g.direction = direction;
    g.meanMps = meanKt * kKnot;
    if (gustKt > 0)
        g.maxGustMps = gustKt * kKnot;
    if (reported)
        g.gustMps = g.maxGustMps;
    // One runway, 27/09 at 270° true, with no limit unless the row sets one; the variation of −2
    // is passed to RunwayWinds.
    wind::Runway runway{QStringLiteral("27/09"), 270.0, std::nullopt};
    if (limitKt > 0)
        runway.crosswindLimitMps = limitKt * kKnot;
    const QList<wind::EndWind> ends = wind::RunwayWinds({runway}, g, -2.0);
    QCOMPARE(ends.size(), 2);
    const wind::EndWind& e = ends[0];
    QCOMPARE(e.designator, QStringLiteral("27"));
    QCOMPARE(ends[1].designator, QStringLiteral("09"));
    QCOMPARE(ends[1].headingTrue, 90.0);
    QCOMPARE(e.headingMagnetic, 272.0); // 2 degrees west: magnetic is more than true
    // A NaN in the table means the end must carry no headwind at all.
    if (std::isnan(headwindKt)) {
        QVERIFY(!e.headwindMps);
    } else {
        QVERIFY(e.headwindMps);
        QVERIFY2(std::fabs(*e.headwindMps / kKnot - headwindKt) < 1e-9,
                 qPrintable(QString::number(*e.headwindMps / kKnot)));
        // The far end has the opposite headwind and the crosswind from the other side.
        QVERIFY(std::fabs(*ends[1].headwindMps + *e.headwindMps) < 1e-9);
        QVERIFY(std::fabs(*ends[1].crosswindMps + *e.crosswindMps) < 1e-9);
    }
    QVERIFY(std::fabs(*e.crosswindMps / kKnot - crosswindKt) < 1e-9);
    QVERIFY(std::fabs(*e.crosswindGustMps / kKnot - crosswindGustKt) < 1e-9);
    QCOMPARE(e.side, side);
    QCOMPARE(e.favoured, favoured);
    // The far end is favoured only when the near one is not and the headwind is not zero.
    QCOMPARE(ends[1].favoured, !favoured && e.headwindMps && std::fabs(*e.headwindMps) > 1e-9);
    QCOMPARE(e.limitExceeded, limitExceeded);
    // Both ends share the runway's one limit.
    QCOMPARE(ends[1].limitExceeded, limitExceeded);
}

void tst_metarwind::runwaysFromTheSetting_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("mps");
    QTest::addColumn<QString>("ends"); // designator@heading, limit in m/s ("-": none)
    QTest::addColumn<int>("errors");
    QTest::addColumn<QString>("written");

    // 15 kt is 15·0.5144 ≈ 7.72 m/s, and the far end's heading is 87+180 = 267.
    QTest::newRow("one runway in knots")
        << "09/27 087 15" << false << "09@87 27@267 7.72" << 0 << "09/27 087 15";
    // Designators are written back upper-cased and headings with three digits; a runway without a
    // limit shows "-".
    QTest::newRow("two runways, one without limit")
        << "09/27 087 15; 18l/36r 177" << false << "09@87 27@267 7.72 18L@177 36R@357 -" << 0
        << "09/27 087 15; 18L/36R 177";
    QTest::newRow("limit in m/s") << "04/22 40 7" << true << "04@40 22@220 7.00" << 0
                                  << "04/22 040 7";
    QTest::newRow("one end only") << "27 267" << false << "27@267 -" << 0 << "27 267";
    // "09/27" has no heading and 400 is no heading, so two messages are returned and only 18/36 is
    // kept.
    QTest::newRow("a bad entry is left out and said")
        << "09/27; 18/36 177; 04/22 400" << false << "18@177 36@357 -" << 2 << "18/36 177";
    QTest::newRow("empty") << "" << false << "" << 0 << "";
}

void tst_metarwind::runwaysFromTheSetting() {
    QFETCH(QString, text);
    QFETCH(bool, mps);
    QFETCH(QString, ends);
    QFETCH(int, errors);
    QFETCH(QString, written);
    const GroupUnit unit = mps ? GroupUnit::MetresPerSecond : GroupUnit::Knots;
    QStringList said;
    // Messages for entries left out are collected in said.
    const QList<wind::Runway> runways = wind::RunwaysFromText(text, unit, &said);
    QStringList got;
    for (const wind::Runway& r : runways) {
        for (const wind::Runway::End& e : r.Ends())
            got << QStringLiteral("%1@%2").arg(e.designator).arg(e.headingTrue);
        got << (r.crosswindLimitMps ? QString::number(*r.crosswindLimitMps, 'f', 2)
                                    : QStringLiteral("-"));
    }
    QCOMPARE(got.join(QLatin1Char(' ')), ends);
    QCOMPARE(said.size(), errors);
    QCOMPARE(wind::RunwaysToText(runways, unit), written);
}

// 10 calm minutes; 30 at 20 kt from 090; 30 at 12 kt from 180; and 30 at 25 kt from 315, where
// 25·sin 45° ≈ 17.7 kt is across both runways.
void tst_metarwind::coverageOfKnownMinutes() {
    const QList<wind::Runway> runways{{QStringLiteral("09/27"), 90.0, std::nullopt},
                                      {QStringLiteral("18/36"), 180.0, std::nullopt}};
    wind::CrosswindCoverage coverage(runways);
    for (int i = 0; i < 10; ++i)
        coverage.Add(0.3, qQNaN()); // calm
    for (int i = 0; i < 30; ++i)
        coverage.Add(20 * kKnot, 90.0); // along 09/27, 20 kt across 18/36
    for (int i = 0; i < 30; ++i)
        coverage.Add(12 * kKnot, 180.0); // 12 kt across 09/27, along 18/36
    for (int i = 0; i < 30; ++i)
        coverage.Add(25 * kKnot, 315.0); // 17.7 kt across both
    coverage.Add(10.0, qQNaN());         // wind without a direction: left out
    // The minute without a direction is counted apart, so there are 100 minutes and a calm share
    // of 10/100.
    QCOMPARE(coverage.Minutes(), qint64(100));
    QCOMPARE(coverage.WithoutDirection(), qint64(1));
    QCOMPARE(*coverage.CalmShare(), 0.10);
    // Limits 10.5, 13, 16, 20 kt.
    const QList<QList<double>> expected{
        {0.40, 0.70, 0.70, 1.00}, // 09/27
        {0.40, 0.40, 0.40, 1.00}, // 18/36: 20 kt is within 20
        {0.70, 0.70, 0.70, 1.00}, // the best of both
    };
    // Index 2 asks Share for −1, the best runway for each minute. For 09/27 at 10.5 kt the result
    // is 10 calm + 30 along = 40%; at 13 the 12-kt minutes join, giving 70%; at 20 all 100% fit.
    for (int r = 0; r < 3; ++r)
        for (int l = 0; l < wind::CrosswindCoverage::Limits; ++l)
            QVERIFY2(std::fabs(*coverage.Share(r == 2 ? -1 : r, l) - expected[r][l]) < 1e-12,
                     qPrintable(QStringLiteral("runway %1 limit %2: %3")
                                    .arg(r)
                                    .arg(l)
                                    .arg(*coverage.Share(r == 2 ? -1 : r, l))));
    // With no minutes added there is no share to give.
    QVERIFY(!wind::CrosswindCoverage(runways).Share(0, 0));
}

void tst_metarwind::designatorsThatDoNotFitTheirHeading_data() {
    QTest::addColumn<QString>("runways");
    QTest::addColumn<double>("variation");
    QTest::addColumn<int>("warnings");
    QTest::newRow("fits") << "09/27 087; 18L/36R 177" << 0.0 << 0;
    // Magnetic is true minus variation, so 075 with −12 gives 087, which fits 09.
    QTest::newRow("fits with the variation") << "09/27 075" << -12.0 << 0;
    QTest::newRow("ends the wrong way round") << "09/27 267" << 0.0 << 1;
    QTest::newRow("a mistyped heading") << "09/27 087; 18/36 117" << 0.0 << 1;
    // With +12 it gives 063, which does not fit 09.
    QTest::newRow("a variation entered the wrong way") << "09/27 075" << 12.0 << 1;
    QTest::newRow("names without a number are not judged") << "N/S 100" << 0.0 << 0;
}

void tst_metarwind::designatorsThatDoNotFitTheirHeading() {
    QFETCH(QString, runways);
    QFETCH(double, variation);
    QFETCH(int, warnings);
    const QStringList said =
        wind::RunwayWarnings(wind::RunwaysFromText(runways, GroupUnit::Knots), variation);
    QVERIFY2(said.size() == warnings, qPrintable(said.join(' ')));
}

QTEST_GUILESS_MAIN(tst_metarwind)
#include "tst_metarwind.moc"
