// SPDX-License-Identifier: GPL-3.0-or-later
// The aviation answers over real HTTP, against a station on a simulated board: the wind group
// and each runway end with the API's speed objects, and the crosswind coverage of a made-up
// history whose answer is known, as JSON and as CSV (read back by Python's csv module).
#include "FixedClock.h"
#include "WebRig.h"

#include "history/HistoryStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>

namespace {

// The fixed moment the wind test's clock starts at, and the start of the range the coverage test
// asks for; the made-up gale lies in the 50 minutes before it.
const QDateTime kStart(QDate(2026, 6, 1), QTime(12, 0, 0), Qt::UTC);
// One knot in m/s (1852 m in 3600 s, about 0.5144), so knots times kKnot gives m/s and m/s divided
// by it gives knots.
constexpr double kKnot = 1852.0 / 3600.0;

// The period in whole milliseconds handed to the rig for a wind of mps, falling as the speed
// rises: 12 kt is 6.173 m/s, and 1117.6 / 6.173 rounds to 181.
int PeriodFor(double mps) {
    return int(std::lround(1000.0 * 2.5 * 0.44704 / mps));
}

// A body that isn't a JSON object parses to an empty object, so a bad answer shows up as missing
// values in the comparisons.
QJsonObject JsonOf(const Answer& a) {
    return QJsonDocument::fromJson(a.body).object();
}

// A minute row of the made-up history: its mean (m/s) and direction (none: NaN).
MinuteRow Minute(qint64 t, double mps, double direction) {
    // Maximum, minimum, gust and lull all equal the mean, so each minute is steady and its gust
    // crosswind equals its mean crosswind; a NaN direction leaves the field unset, and 60 readings
    // over 60 seconds mark the minute as fully covered.
    WindSummary s;
    s.mean = mps;
    s.max = s.min = s.gust = s.lull = mps;
    if (!std::isnan(direction))
        s.direction = direction;
    s.readings = 60;
    s.secondsWithReadings = 60;
    return MinuteRow(t, s);
}

// CSV rows as Python's csv module reads them, each a map of header to value.
QList<QJsonObject> ReadCsv(const QByteArray& csv) {
    // The CSV goes in on standard input, and closing the write channel ends it so Python's read
    // returns; a timeout after 30 s or a non-zero exit yields an empty list, which then fails the
    // row count check; newline='' lets the csv module handle quoted line breaks itself.
    QProcess python;
    python.start(QStringLiteral(FORM_PYTHON),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, io, json, sys\n"
                                 "rows = list(csv.DictReader(io.StringIO(sys.stdin.read(), "
                                 "newline='')))\n"
                                 "print(json.dumps(rows))\n")});
    python.write(csv);
    python.closeWriteChannel();
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    QList<QJsonObject> rows;
    for (const QJsonValue& v : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
        rows.append(v.toObject());
    return rows;
}

} // namespace

class tst_WebAviation : public QObject {
    Q_OBJECT
private slots:
    void windGroupAndRunways();
    void coverageOfAMadeUpHistory();
    void coverageRefusesABadRange();
};

void tst_WebAviation::windGroupAndRunways() {
    FixedClock clock{kStart};
    platform::ScopedClock scopedClock{&clock};
    WebRig rig;
    settings::AviationEnabled.Set(true);
    // Runway 09/27 with end 09 at 087 degrees, so end 27 is at 267, and a crosswind limit of 15
    // kt, as the checks below expect.
    settings::AviationRunways.Set(QStringLiteral("09/27 087 15"));
    // A variation of 2 makes each magnetic heading 2 degrees less than the true one.
    settings::AviationVariation.Set(QStringLiteral("2"));
    QVERIFY(rig.Start());
    // Ten minutes of readings, one per simulated second, each at the period for 12 kt so the
    // reported wind is 12 kt.
    for (int i = 0; i < 600; ++i) {
        clock.now = kStart.addSecs(i);
        QVERIFY(rig.Line(PeriodFor(12 * kKnot), 300));
    }
    // The clock moves five seconds past the last reading before Silence_Check runs.
    clock.now = kStart.addSecs(605);
    rig.station->Silence_Check();

    const Answer a = Send(rig.Port(), Get("/api/v1/aviation"));
    QCOMPARE(a.status, 200);
    QVERIFY(a.Header("content-type").startsWith("application/json"));
    const QJsonObject o = JsonOf(a);
    // The report is read straight from the station so the answer's texts can be compared with it.
    const AviationReport report = rig.station->Aviation();
    QVERIFY(!report.metar.missing);
    QCOMPARE(o.value("metar_wind").toString(), report.metar.text);
    QCOMPARE(o.value("local_wind").toString(), report.local.text);
    QVERIFY(o.value("metar_wind").toString().endsWith(QLatin1String("12KT")));
    QCOMPARE(o.value("unit").toString(), QStringLiteral("kn"));
    QCOMPARE(o.value("enabled").toBool(), true);
    QCOMPARE(o.value("magnetic_variation").toDouble(), 2.0);

    const QJsonObject local = o.value("local").toObject();
    const double direction = local.value("direction").toDouble();
    const QJsonObject mean = local.value("mean").toObject();
    QCOMPARE(mean.value("unit").toString(), QStringLiteral("kn"));
    // Each speed object carries both a value in the unit and the m/s it came from; they must agree
    // within 0.02 kt.
    QVERIFY(std::fabs(mean.value("value").toDouble() - mean.value("mps").toDouble() / kKnot) <
            0.02);

    const QJsonArray ends = o.value("runways").toArray();
    QCOMPARE(ends.size(), 2);
    int favoured = 0;
    for (const QJsonValue& v : ends) {
        const QJsonObject e = v.toObject();
        QCOMPARE(e.value("runway").toString(), QStringLiteral("09/27"));
        const double heading = e.value("heading").toDouble();
        QCOMPARE(heading, e.value("name").toString() == QLatin1String("09") ? 87.0 : 267.0);
        QCOMPARE(e.value("heading_magnetic").toDouble(), heading - 2.0);
        // The components from the answer's own mean and direction, in closed form.
        const double theta = (direction - heading) * M_PI / 180.0;
        // theta is the angle from the runway heading to the wind direction: wind from 117 at 12 kt
        // on end 09 (087) gives 30 degrees, a crosswind of 6 kt from the right and a headwind of
        // about 10.4 kt.
        const double v10 = mean.value("value").toDouble();
        const QJsonObject cross = e.value("crosswind").toObject();
        const QJsonObject head = e.value("headwind").toObject();
        QCOMPARE(cross.value("unit").toString(), QStringLiteral("kn"));
        // The crosswind value is a magnitude; which way it blows is reported as side.
        QVERIFY(std::fabs(cross.value("value").toDouble() - std::fabs(v10 * std::sin(theta))) <
                0.05);
        QVERIFY(std::fabs(head.value("value").toDouble() - v10 * std::cos(theta)) < 0.05);
        QCOMPARE(e.value("side").toString(),
                 std::sin(theta) > 0 ? QStringLiteral("right") : QStringLiteral("left"));
        QCOMPARE(e.value("limit").toObject().value("value").toDouble(), 15.0);
        // The limit counts as exceeded at exactly 15 kt of gust crosswind, not only above it.
        QCOMPARE(e.value("limit_exceeded").toBool(),
                 e.value("crosswind_gust").toObject().value("value").toDouble() >= 15.0);
        // The two ends see opposite headwinds, so exactly one is favoured, the one facing into the
        // wind.
        if (e.value("favoured").toBool()) {
            ++favoured;
            QVERIFY(head.value("value").toDouble() > 0);
        }
    }
    QCOMPARE(favoured, 1);
}

void tst_WebAviation::coverageOfAMadeUpHistory() {
    WebRig rig;
    // Two runways separated by a semicolon, at 090 and 180, with no limit given.
    settings::AviationRunways.Set(QStringLiteral("09/27 090; 18/36 180"));
    QVERIFY(rig.Start());
    // The history file is only written once the station has created it.
    QTRY_VERIFY(!rig.station->HistoryPath().isEmpty() && QFile::exists(rig.station->HistoryPath()));

    // 10 calm minutes, 30 along 09/27, 30 along 18/36, 30 at 25 kt from 315 (17.7 kt across
    // both) and one with wind but no direction; before them, 50 minutes of a crosswind gale
    // outside the range asked for.
    const qint64 from = kStart.toSecsSinceEpoch();
    HistoryBatch batch;
    qint64 t = from - 50 * 60;
    for (int i = 0; i < 50; ++i, t += 60)
        batch.minutes.append(Minute(t, 30 * kKnot, 0.0));
    for (int i = 0; i < 10; ++i, t += 60)
        batch.minutes.append(Minute(t, 0.3, qQNaN()));
    for (int i = 0; i < 30; ++i, t += 60)
        batch.minutes.append(Minute(t, 20 * kKnot, 90.0));
    for (int i = 0; i < 30; ++i, t += 60)
        batch.minutes.append(Minute(t, 12 * kKnot, 180.0));
    for (int i = 0; i < 30; ++i, t += 60)
        batch.minutes.append(Minute(t, 25 * kKnot, 315.0));
    // A 10 m/s minute with no direction, counted apart rather than as calm or against any runway.
    batch.minutes.append(Minute(t, 10.0, qQNaN()));
    // The range ends one minute after the last row so that row lies inside it.
    t += 60;
    {
        // The store is scoped so it is closed before the station is asked.
        HistoryStore store;
        QVERIFY(store.Open(rig.station->HistoryPath(), true, false).Ok());
        QVERIFY(store.Write(batch).Ok());
    }
    const QByteArray range =
        "from=" + kStart.toString(Qt::ISODate).toLatin1() +
        "&to=" + QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODate).toLatin1();

    const Answer a = Send(rig.Port(), Get("/api/v1/aviation/coverage?" + range));
    QCOMPARE(a.status, 200);
    const QJsonObject o = JsonOf(a);
    // 10 + 30 + 30 + 30 = 100; the directionless minute and the gale before the range are left
    // out.
    QCOMPARE(o.value("minutes").toInt(), 100);
    QCOMPARE(o.value("minutes_without_direction").toInt(), 1);
    QCOMPARE(o.value("calm_share").toDouble(), 0.1);
    const QJsonArray runways = o.value("runways").toArray();
    QCOMPARE(runways.size(), 2);
    // Shares per limit for 09/27, 18/36 and the best runway each minute. 09/27: 10 calm + 30 along
    // it = 0.4, the 12 kt crosswinds make 0.7 from 13, the 17.7 kt ones 1.0 at 20. 18/36 reaches
    // 1.0 at 20 only because the 20 kt crosswind counts as within, so limits are inclusive. All:
    // calm plus each wind along one runway gives 0.7.
    const QList<QList<double>> expected{
        {0.4, 0.7, 0.7, 1.0}, {0.4, 0.4, 0.4, 1.0}, {0.7, 0.7, 0.7, 1.0}};
    const QStringList limits{"10.5", "13", "16", "20"};
    for (int r = 0; r < 3; ++r) {
        // The first two are the runways in configured order; the third is the best-runway summary
        // under "all".
        const QJsonObject within = (r < 2 ? runways[r].toObject() : o.value("all").toObject())
                                       .value("within_kt")
                                       .toObject();
        for (int l = 0; l < 4; ++l)
            QCOMPARE(within.value(limits[l]).toDouble(), expected[r][l]);
    }

    const Answer csv = Send(rig.Port(), Get("/api/v1/aviation/coverage?format=csv&" + range));
    QCOMPARE(csv.status, 200);
    QVERIFY(csv.Header("content-type").startsWith("text/csv"));
    QVERIFY(csv.Header("content-disposition").contains("crosswind-coverage.csv"));
    const QList<QJsonObject> rows = ReadCsv(csv.body);
    QCOMPARE(rows.size(), 3);
    const QStringList names{"09/27", "18/36", "all"};
    // A decimal point in a limit becomes an underscore in its column name.
    const QStringList columns{"within_10_5kt", "within_13kt", "within_16kt", "within_20kt"};
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(rows[r].value("runway").toString(), names[r]);
        // csv gives every field as text, so numbers are compared as strings or converted first.
        QCOMPARE(rows[r].value("minutes").toString(), QStringLiteral("100"));
        QCOMPARE(rows[r].value("calm_share").toString().toDouble(), 0.1);
        QCOMPARE(rows[r].value("minutes_without_direction").toString(), QStringLiteral("1"));
        for (int l = 0; l < 4; ++l)
            QCOMPARE(rows[r].value(columns[l]).toString().toDouble(), expected[r][l]);
    }
}

void tst_WebAviation::coverageRefusesABadRange() {
    WebRig rig;
    QVERIFY(rig.Start());
    // A from that isn't an ISO date, or an unknown format, is refused with 400.
    const Answer a = Send(rig.Port(), Get("/api/v1/aviation/coverage?from=yesterday"));
    QCOMPARE(a.status, 400);
    const Answer b = Send(rig.Port(), Get("/api/v1/aviation/coverage?format=xml"));
    QCOMPARE(b.status, 400);
}

QTEST_MAIN(tst_WebAviation)
#include "tst_web_aviation.moc"
