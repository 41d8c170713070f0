// SPDX-License-Identifier: GPL-3.0-or-later
// Work-window profiles: the truth table of a pesticide label's wind band, the staged clearing
// after a STOP, the height correction against a worked example, the working hours by the clock
// and by the sun, and the stored text.
#include "gonogo/ProfileJudge.h"
#include "gonogo/SolarTimes.h"
#include "gonogo/WorkProfile.h"
#include "wind/WindUnits.h"

#include <QDateTime>
#include <QUrl>
#include <QtTest>

#include <cmath>
#include <ctime>

using gonogo::Level;

namespace {

// 2024-06-20 14:02:00 UTC (the tests run in UTC).
constexpr qint64 kAt1402 = 1718892120;

double Mph(double v) {
    return wind::ToMps(v, wind::Mph());
}

// The label's band: 3 to 10 mph on the 2-minute mean, gusts included, never toward the
// neighbour's crop east-south-east (90-150 degrees).
gonogo::WorkProfile Spray() {
    gonogo::WorkProfile p;
    p.name = QStringLiteral("Spray");
    p.unit = QStringLiteral("MPH");
    p.low = 3;
    p.high = 10;
    p.notToward = {{90, 150}};
    return p;
}

gonogo::ProfileInput Input(qint64 t, std::optional<double> meanMph, std::optional<double> gustMph,
                           std::optional<double> from) {
    gonogo::ProfileInput in;
    in.t = t;
    if (meanMph)
        in.mean2 = in.mean10 = Mph(*meanMph);
    if (gustMph)
        in.gust = Mph(*gustMph);
    in.direction = from;
    in.stationUnit = QStringLiteral("Knots");
    return in;
}

} // namespace

Q_DECLARE_METATYPE(Level)
Q_DECLARE_METATYPE(std::optional<double>)

class TestWorkProfile : public QObject {
    Q_OBJECT

private slots:
    void labelTruthTable_data();
    void labelTruthTable();
    void stagedClearing();
    void heightCorrection_data();
    void heightCorrection();
    void workingHours_data();
    void workingHours();
    void storedText_data();
    void storedText();
};

void TestWorkProfile::labelTruthTable_data() {
    QTest::addColumn<int>("caution"); // percent of a limit; 0: no caution stage
    QTest::addColumn<std::optional<double>>("mean");
    QTest::addColumn<std::optional<double>>("gust");
    QTest::addColumn<std::optional<double>>("from");
    QTest::addColumn<Level>("level");
    QTest::addColumn<QString>("reason");
    using O = std::optional<double>;
    QTest::newRow("mean 2.9 mph: STOP, too light")
        << 0 << O(2.9) << O(5.0) << O(0.0) << Level::Stop
        << QStringLiteral("2-min mean 2.9 mph below 3 mph (too light) at 14:02");
    QTest::newRow("mean 7 and gust 10.2 mph: STOP")
        << 0 << O(7.0) << O(10.2) << O(0.0) << Level::Stop
        << QStringLiteral("gust 10.2 mph above 10 mph at 14:02");
    QTest::newRow("mean 10.3 mph: STOP")
        << 0 << O(10.3) << O(10.0) << O(0.0) << Level::Stop
        << QStringLiteral("2-min mean 10.3 mph above 10 mph at 14:02");
    QTest::newRow("wind toward the sensitive sector: STOP")
        << 0 << O(6.0) << O(8.0) << O(300.0) << Level::Stop
        << QStringLiteral("wind toward 120° (from 300°), into the sector 90°–150° at 14:02");
    QTest::newRow("wind from the sensitive sector is no harm: GO")
        << 0 << O(6.0) << O(8.0) << O(120.0) << Level::Go
        << QStringLiteral("2-min mean 6.0 mph, gust 8.0 mph: inside the limits at 14:02");
    QTest::newRow("all inside: GO")
        << 0 << O(7.0) << O(9.0) << O(0.0) << Level::Go
        << QStringLiteral("2-min mean 7.0 mph, gust 9.0 mph: inside the limits at 14:02");
    QTest::newRow("mean and gust at the limits exactly: GO")
        << 0 << O(10.0) << O(10.04) << O(0.0) << Level::Go
        << QStringLiteral("2-min mean 10.0 mph, gust 10.0 mph: inside the limits at 14:02");
    QTest::newRow("gust at 85 % of its limit: CAUTION")
        << 80 << O(7.0) << O(8.5) << O(0.0) << Level::Caution
        << QStringLiteral("gust 8.5 mph at 85 % of 10 mph at 14:02");
    QTest::newRow("mean at 80 % of its limit: CAUTION")
        << 80 << O(8.0) << O(9.0) << O(0.0) << Level::Caution
        << QStringLiteral("2-min mean 8.0 mph at 80 % of 10 mph at 14:02");
    QTest::newRow("no figures: STOP")
        << 0 << O() << O() << O() << Level::Stop << QStringLiteral("no wind figures at 14:02");
    QTest::newRow("no direction with a sector to keep clear: STOP")
        << 0 << O(6.0) << O(8.0) << O() << Level::Stop
        << QStringLiteral("direction unknown at 14:02");
}

void TestWorkProfile::labelTruthTable() {
    QFETCH(int, caution);
    QFETCH(std::optional<double>, mean);
    QFETCH(std::optional<double>, gust);
    QFETCH(std::optional<double>, from);
    QFETCH(Level, level);
    QFETCH(QString, reason);
    gonogo::WorkProfile p = Spray();
    p.cautionPercent = caution;
    gonogo::ProfileJudge judge(p);
    QVERIFY(judge.Step(Input(kAt1402, mean, gust, from)));
    QCOMPARE(gonogo::LevelName(judge.Status().level), gonogo::LevelName(level));
    QCOMPARE(judge.Status().reason, reason);
    QCOMPARE(judge.Status().since, kAt1402);
    // The same figures a second later change nothing.
    QVERIFY(!judge.Step(Input(kAt1402 + 1, mean, gust, from)));
}

// After a STOP the profile says GO again only once the figures have stayed inside for the
// clearing time; a breach on the way starts the wait afresh.
void TestWorkProfile::stagedClearing() {
    gonogo::WorkProfile p = Spray();
    p.clearMinutes = 30;
    gonogo::ProfileJudge judge(p);
    qint64 t = kAt1402;
    const auto step = [&](qint64 at, double mean, double gust) {
        return judge.Step(Input(at, mean, gust, 0.0));
    };
    QVERIFY(step(t, 6, 8));
    QCOMPARE(judge.Status().level, Level::Go);
    QVERIFY(step(t += 60, 6, 11.2)); // 14:03
    QCOMPARE(judge.Status().level, Level::Stop);
    QCOMPARE(judge.Status().reason, QStringLiteral("gust 11.2 mph above 10 mph at 14:03"));
    QVERIFY(!step(t += 60, 6, 9)); // 14:04: inside, waiting
    QCOMPARE(judge.Status().level, Level::Stop);
    QCOMPARE(judge.Status().clearAt, std::optional<qint64>(t + 30 * 60));
    QVERIFY(!step(t + 29 * 60, 6, 9));
    QCOMPARE(judge.Status().level, Level::Stop);
    // 14:24: a gust again (the same cause): still STOP, the reason it began with, the wait
    // starts afresh.
    t += 20 * 60;
    QVERIFY(!step(t, 6, 10.6));
    QCOMPARE(judge.Status().reason, QStringLiteral("gust 11.2 mph above 10 mph at 14:03"));
    QVERIFY(!judge.Status().clearAt);
    // Another cause takes over the STOP's reason.
    QVERIFY(step(t += 1, 2.5, 4));
    QCOMPARE(judge.Status().reason,
             QStringLiteral("2-min mean 2.5 mph below 3 mph (too light) at 14:24"));
    QVERIFY(!step(t += 60, 6, 9)); // 14:25: inside
    QVERIFY(!step(t + 30 * 60 - 1, 6, 9));
    QCOMPARE(judge.Status().level, Level::Stop);
    QVERIFY(step(t + 30 * 60, 6, 9)); // 14:55: GO
    QCOMPARE(judge.Status().level, Level::Go);
    QCOMPARE(judge.Status().reason,
             QStringLiteral("inside the limits for 30 min at 14:55 (2-min mean 6.0 mph, gust "
                            "9.0 mph: inside the limits)"));
    QCOMPARE(judge.Status().since, t + 30 * 60);
}

void TestWorkProfile::heightCorrection_data() {
    QTest::addColumn<double>("anemometer"); // m
    QTest::addColumn<double>("work");       // m
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("windAtMast"); // m/s
    QTest::addColumn<QString>("said");      // the mean as the profile judged it, in m/s
    // (2 / 10) ^ (1/7) = 0.79460: 10 m/s at a 10 m mast is 7.9 m/s at a 2 m spray boom.
    QTest::newRow("10 m mast down to a 2 m boom")
        << 10.0 << 2.0 << 0.79460 << 10.0 << QStringLiteral("7.9");
    // (60 / 10) ^ (1/7) = 1.29170: 12 m/s at 10 m is 15.5 m/s at a 60 m crane jib.
    QTest::newRow("10 m mast up to a 60 m jib")
        << 10.0 << 60.0 << 1.29170 << 12.0 << QStringLiteral("15.5");
    QTest::newRow("no working height: no correction")
        << 10.0 << 0.0 << 1.0 << 12.0 << QStringLiteral("12.0");
    QTest::newRow("mast height unknown: no correction")
        << 0.0 << 60.0 << 1.0 << 12.0 << QStringLiteral("12.0");
}

void TestWorkProfile::heightCorrection() {
    QFETCH(double, anemometer);
    QFETCH(double, work);
    QFETCH(double, factor);
    QFETCH(double, windAtMast);
    QFETCH(QString, said);
    QVERIFY(std::abs(gonogo::HeightFactor(anemometer, work, 1.0 / 7) - factor) < 1e-5);
    gonogo::WorkProfile p;
    p.name = QStringLiteral("Lift");
    p.unit = QStringLiteral("M/S");
    p.high = 20;
    p.workHeight = work;
    gonogo::ProfileJudge judge(p);
    gonogo::ProfileInput in;
    in.t = kAt1402;
    in.mean2 = windAtMast;
    in.gust = windAtMast;
    in.anemometerHeight = anemometer;
    judge.Step(in);
    QCOMPARE(QString::number(*judge.Status().mean, 'f', 1), said);
}

void TestWorkProfile::workingHours_data() {
    QTest::addColumn<int>("hours"); // WorkProfile::Hours
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("position");
    QTest::addColumn<QString>("at"); // UTC
    QTest::addColumn<Level>("level");
    QTest::addColumn<QString>("reason");
    const int clock = int(gonogo::WorkProfile::Hours::Clock);
    const int sun = int(gonogo::WorkProfile::Hours::Sun);
    QTest::newRow("a minute before the clock window")
        << clock << 6 * 60 << 20 * 60 << false << QStringLiteral("2024-06-20T05:59:00Z")
        << Level::Stop << QStringLiteral("outside the working hours 06:00–20:00 at 05:59");
    QTest::newRow("its first minute")
        << clock << 6 * 60 << 20 * 60 << false << QStringLiteral("2024-06-20T06:00:00Z")
        << Level::Go << QString();
    QTest::newRow("a night window across midnight")
        << clock << 22 * 60 << 4 * 60 << false << QStringLiteral("2024-06-20T01:30:00Z")
        << Level::Go << QString();
    QTest::newRow("its day is outside")
        << clock << 22 * 60 << 4 * 60 << false << QStringLiteral("2024-06-20T12:00:00Z")
        << Level::Stop << QStringLiteral("outside the working hours 22:00–04:00 at 12:00");
    // Greenwich on 2024-06-20: sunrise 03:42:38, sunset 20:20:48 UTC.
    QTest::newRow("before 30 min after sunrise")
        << sun << 30 << 30 << true << QStringLiteral("2024-06-20T04:12:00Z") << Level::Stop
        << QStringLiteral("outside the working hours 04:12–19:50 (30 min after sunrise to 30 "
                          "min before sunset) at 04:12");
    QTest::newRow("after 30 min after sunrise")
        << sun << 30 << 30 << true << QStringLiteral("2024-06-20T04:13:00Z") << Level::Go
        << QString();
    QTest::newRow("after 30 min before sunset")
        << sun << 30 << 30 << true << QStringLiteral("2024-06-20T19:51:00Z") << Level::Stop
        << QStringLiteral("outside the working hours 04:12–19:50 (30 min after sunrise to 30 "
                          "min before sunset) at 19:51");
    QTest::newRow("no position, no sun window")
        << sun << 30 << 30 << false << QStringLiteral("2024-06-20T12:00:00Z") << Level::Stop
        << QStringLiteral("no sunrise or sunset: the station's position is not set at 12:00");
}

void TestWorkProfile::workingHours() {
    QFETCH(int, hours);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, position);
    QFETCH(QString, at);
    QFETCH(Level, level);
    QFETCH(QString, reason);
    gonogo::WorkProfile p = Spray();
    p.hours = gonogo::WorkProfile::Hours(hours);
    p.from = from;
    p.to = to;
    gonogo::ProfileJudge judge(p);
    gonogo::ProfileInput in =
        Input(QDateTime::fromString(at, Qt::ISODate).toSecsSinceEpoch(), 6.0, 8.0, 0.0);
    if (position) {
        in.latitude = 51.4779;
        in.longitude = -0.0015;
    }
    judge.Step(in);
    QCOMPARE(gonogo::LevelName(judge.Status().level), gonogo::LevelName(level));
    if (!reason.isEmpty())
        QCOMPARE(judge.Status().reason, reason);
}

void TestWorkProfile::storedText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error"); // empty: a profile
    QTest::newRow("every field, a name with ; and =")
        << QStringLiteral("name=Spray%3B%20east%3Dfield;mean=10;unit=MPH;low=3;high=10;gust=12;"
                          "nottoward=90-150,350-20;height=2;exponent=0.2;hours=sun;from=30;to=45;"
                          "caution=80;clear=30")
        << QString();
    QTest::newRow("the least") << QStringLiteral("name=Race") << QString();
    QTest::newRow("no name") << QStringLiteral("high=10")
                             << QStringLiteral("a profile needs a name");
    QTest::newRow("a mean of 5 minutes")
        << QStringLiteral("name=A;mean=5") << QStringLiteral("the mean is of 2 or 10 minutes");
    QTest::newRow("a sector out of the circle")
        << QStringLiteral("name=A;nottoward=90-400")
        << QStringLiteral("sectors are written 90-150,200-220");
    QTest::newRow("a band upside down")
        << QStringLiteral("name=A;low=10;high=3")
        << QStringLiteral("the lower limit must be below the upper");
    QTest::newRow("a limit that is not a number")
        << QStringLiteral("name=A;high=ten")
        << QStringLiteral("high must be a number from 0 to 1000");
    QTest::newRow("an unknown field")
        << QStringLiteral("name=A;colour=red") << QStringLiteral("unknown field \"colour\"");
}

void TestWorkProfile::storedText() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    QString said;
    const auto p = gonogo::WorkProfile::FromText(text, &said);
    QCOMPARE(said, error);
    QCOMPARE(p.has_value(), error.isEmpty());
    if (!p)
        return;
    const auto again = gonogo::WorkProfile::FromText(p->ToText());
    QVERIFY(again);
    QCOMPARE(again->ToText(), p->ToText());
    if (p->name.startsWith(QLatin1String("Spray"))) {
        QCOMPARE(p->name, QStringLiteral("Spray; east=field"));
        QCOMPARE(p->meanMinutes, 10);
        QCOMPARE(p->GustLimit(), 12.0);
        QCOMPARE(p->notToward.size(), 2);
        QCOMPARE(p->notToward[1].from, 350);
        QCOMPARE(p->hours, gonogo::WorkProfile::Hours::Sun);
        QCOMPARE(p->to, 45);
        QCOMPARE(p->clearMinutes, 30);
    }
    // A list keeps one profile per name, whatever its letter case, and says what it skipped.
    const QString sameName =
        QStringLiteral("name=") + QString::fromLatin1(QUrl::toPercentEncoding(p->name.toUpper()));
    QStringList errors;
    const auto list = gonogo::ProfilesFromText(
        text + QLatin1Char('\n') + sameName + QStringLiteral("\nbad"), &errors);
    QCOMPARE(list.size(), 1);
    QCOMPARE(errors.size(), 2);
}

int main(int argc, char** argv) {
    // The reasons say local clock times: the tests' times are UTC.
    qputenv("TZ", "UTC");
    tzset();
    TestWorkProfile test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_workprofile.moc"
