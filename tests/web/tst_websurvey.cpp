// SPDX-License-Identifier: GPL-3.0-or-later
// GET /api/v1/survey over real HTTP from a station on a simulated board, reading a real history
// file: the report's figures for a made-up wind, its 10-minute records as CSV (whose means
// SciPy fits to the same Weibull distribution as the report), the options a request may give,
// and the sentences of what it refuses.
#include "FixedClock.h"
#include "WebRig.h"

#include "history/HistoryStore.h"
#include "web/SurveyApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <random>

namespace {

constexpr qint64 Start = 1772323200; // 2026-03-01T00:00:00Z

// Two days of minute rows: each 10-minute block at its own speed (a Weibull-like spread) with a
// known σ of 1 m/s from its sums, from the west; the third hour of each day missing.
bool WriteSurveyHistory(const QString& path) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    HistoryStore store;
    if (!store.Open(path, true, false).Ok())
        return false;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    HistoryBatch batch;
    for (qint64 b = 0; b < 2 * 144; ++b) {
        const double mean = 1.0 + 7.0 * std::pow(-std::log(1.0 - uniform(random)), 1.0 / 2.0);
        if (b % 144 >= 12 && b % 144 < 18)
            continue;
        for (int m = 0; m < 10; ++m) {
            WindSummary s;
            s.mean = mean;
            s.gust = mean + 3;
            s.max = mean + 4;
            s.min = mean - 2;
            s.direction = 270.0;
            s.steadiness = 1.0;
            s.readings = 60;
            MinuteRow row(Start + b * 600 + m * 60, s);
            row.sums = SpeedSums{60, 60 * mean, 60 * (mean * mean + 1.0),
                                 60 * (mean * mean * mean + 3.0 * mean)};
            batch.minutes.append(row);
        }
    }
    return store.Write(batch).Ok();
}

QJsonObject Object(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

} // namespace

class TestWebSurvey : public QObject {
    Q_OBJECT

private slots:
    void reportOfAHistory() {
        FixedClock clock(QDateTime::fromSecsSinceEpoch(Start + 3 * 86400, Qt::UTC));
        const platform::ScopedClock scopedClock(&clock);
        WebRig rig;
        const QString path = rig.folders.Path(QStringLiteral("data/ventaro/history.sqlite"));
        QVERIFY(WriteSurveyHistory(path));
        settings::StationHeight.Set(QStringLiteral("10"));
        QVERIFY(rig.Start());

        // Everything kept: from the first minute row up to now (three days, the last one empty).
        const Answer all = Send(rig.Port(), Get("/api/v1/survey"));
        QCOMPARE(all.status, 200);
        QCOMPARE(all.Header("content-type"), QByteArray("application/json"));
        QJsonObject o = Object(all.body);
        QCOMPARE(o.value("from").toString(), QStringLiteral("2026-03-01T00:00:00Z"));
        QJsonObject recovery = o.value("recovery").toObject();
        QCOMPARE(recovery.value("expected").toInt(), 3 * 144);
        QCOMPARE(recovery.value("recovered").toInt(), 2 * 138);
        QCOMPARE(recovery.value("recovery_percent").toDouble(), 63.89);
        QCOMPARE(o.value("records").toInt(), 276);
        QCOMPARE(o.value("recovery_months").toArray().size(), 1);

        // The first day alone, at a 30 m hub with α 0.2, 1,000 m up, with a power curve.
        const Answer day =
            Send(rig.Port(), Get("/api/v1/survey?from=2026-03-01T00:00:00Z&to=2026-03-02T00:00:00Z"
                                 "&hub=30&shear=0.2&elevation=1000&curve=3,0;11,10;25,10"));
        QCOMPARE(day.status, 200);
        o = Object(day.body);
        recovery = o.value("recovery").toObject();
        QCOMPARE(recovery.value("expected").toInt(), 144);
        QCOMPARE(recovery.value("with_data").toInt(), 138);
        QCOMPARE(o.value("speed_unit").toString(), QStringLiteral("m/s"));
        QVERIFY(std::abs(o.value("air_density").toDouble() - 1.1117) < 0.0005);
        QCOMPARE(o.value("air_density_from").toString(), QStringLiteral("elevation"));
        const QJsonArray tiBins = o.value("turbulence").toObject().value("bins").toArray();
        QVERIFY(!tiBins.isEmpty());
        for (const QJsonValue& bin : tiBins) // σ is 1 m/s in every block
            QVERIFY(std::abs(bin.toObject().value("p90_sigma").toDouble() - 1.0) < 0.002);
        const QJsonObject hub = o.value("hub").toObject();
        QCOMPARE(hub.value("hub_height").toDouble(), 30.0);
        QCOMPARE(hub.value("measurement_height").toDouble(), 10.0);
        QCOMPARE(hub.value("shear_from").toString(), QStringLiteral("setting"));
        const double factor = std::pow(3.0, 0.2);
        QVERIFY(std::abs(hub.value("mean_speed").toDouble() -
                         o.value("mean_speed").toDouble() * factor) < 0.002);
        const QJsonObject energy = o.value("energy").toObject();
        QCOMPARE(energy.value("rated_kw").toDouble(), 10.0);
        double hours = 0;
        for (const QJsonValue& bin : energy.value("bins").toArray())
            hours += bin.toObject().value("hours").toDouble();
        QVERIFY(std::abs(hours - 8766.0) < 0.5);
        QVERIFY(energy.value("annual_kwh").toDouble() > 0);
        const QJsonArray rose = o.value("energy_rose").toArray();
        QCOMPARE(rose.size(), 16);
        QCOMPARE(rose.at(12).toObject().value("point").toString(), QStringLiteral("W"));
        QCOMPARE(rose.at(12).toObject().value("energy_percent").toDouble(), 100.0);

        // The same day's records as CSV; SciPy fits their means as the report did.
        const Answer csv = Send(
            rig.Port(),
            Get("/api/v1/survey?from=2026-03-01T00:00:00Z&to=2026-03-02T00:00:00Z&format=csv"));
        QCOMPARE(csv.status, 200);
        QVERIFY(csv.Header("content-type").startsWith("text/csv"));
        QVERIFY(csv.Header("content-disposition").contains("wind-survey.csv"));
        const QList<QByteArray> lines = csv.body.split('\n');
        QCOMPARE(lines.size(), 1 + 138 + 1);
        QVERIFY(lines[0].startsWith("time,mean_mps,sigma_mps,ti,"));
        QVERIFY(lines[1].startsWith("2026-03-01T00:00:00Z,"));
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("day.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(csv.body) == csv.body.size());
        file.close();
        QProcess python;
        python.start(QStringLiteral(SURVEY_PYTHON),
                     {QStringLiteral(WEIBULL_FIT_SCRIPT), file.fileName()});
        QVERIFY(python.waitForFinished(120000));
        QCOMPARE(python.exitCode(), 0);
        const QStringList kc = QString::fromLatin1(python.readAllStandardOutput()).split(' ');
        QCOMPARE(kc.size(), 2);
        const QJsonObject mle = o.value("weibull").toObject().value("mle").toObject();
        QVERIFY(std::abs(mle.value("k").toDouble() / kc[0].toDouble() - 1) < 0.005);
        QVERIFY(std::abs(mle.value("c").toDouble() / kc[1].toDouble() - 1) < 0.005);
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("hub not a number")
            << QByteArray("/api/v1/survey?hub=tall") << "\"hub\" must be a number from 0.5 to 500.";
        QTest::newRow("absurd shear")
            << QByteArray("/api/v1/survey?shear=4") << "\"shear\" must be a number from -0.5 to 1.";
        QTest::newRow("air of lead") << QByteArray("/api/v1/survey?density=11")
                                     << "\"density\" must be a number from 0.5 to 1.5.";
        QTest::newRow("a curve of one point")
            << QByteArray("/api/v1/survey?curve=3,0")
            << "\"curve\": a power curve needs at least two lines of m/s, kW.";
        QTest::newRow("a curve that falls")
            << QByteArray("/api/v1/survey?curve=3,0;11,10;9,8")
            << "\"curve\": line 3: the speeds must rise from line to line.";
        QTest::newRow("from after to") << QByteArray("/api/v1/survey?from=2000000&to=1000000")
                                       << "\"from\" must come before \"to\".";
        QTest::newRow("a century")
            << QByteArray("/api/v1/survey?from=-100y") << "The range is longer than 20 years.";
        QTest::newRow("unknown format")
            << QByteArray("/api/v1/survey?format=xml") << "\"format\" is json or csv.";
    }
    void refusals() {
        QFETCH(QByteArray, target);
        QFETCH(QString, sentence);
        WebRig rig;
        QVERIFY(rig.Start());
        const Answer a = Send(rig.Port(), Get(target));
        QCOMPARE(a.status, 400);
        QCOMPARE(Object(a.body).value("error").toString(), sentence);
    }

    // Surveys that have taken the station's time budget make the next new one wait; the same
    // question is answered from what was kept.
    void surveysWithinATimeBudget() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        QVERIFY(WriteSurveyHistory(path));
        SurveyApi api(0);
        const qint64 now = Start + 3 * 86400;
        const QUrlQuery first(QStringLiteral("from=2026-03-01T00:00:00Z"));
        QCOMPARE(api.Survey(first, now, path).status, 200);
        const SurveyApi::Answer busy =
            api.Survey(QUrlQuery(QStringLiteral("from=2026-03-02T00:00:00Z")), now, path);
        QCOMPARE(busy.status, 503);
        QCOMPARE(busy.error, QStringLiteral("The station is busy with other surveys; try again "
                                            "in a few seconds."));
        QCOMPARE(api.Survey(first, now, path).status, 200);
        // A generous budget lets a second survey through.
        SurveyApi roomy;
        QCOMPARE(roomy.Survey(first, now, path).status, 200);
        QCOMPARE(
            roomy.Survey(QUrlQuery(QStringLiteral("from=2026-03-02T00:00:00Z")), now, path).status,
            200);
    }

    // No history yet: an empty survey, not an error.
    void noHistoryYet() {
        WebRig rig;
        QVERIFY(rig.Start());
        const Answer a = Send(rig.Port(), Get("/api/v1/survey"));
        QCOMPARE(a.status, 200);
        const QJsonObject o = Object(a.body);
        QCOMPARE(o.value("records").toInt(), 0);
        QVERIFY(o.value("weibull").toObject().value("mle").isNull());
        QVERIFY(o.value("energy").isNull());
    }
};

QTEST_GUILESS_MAIN(TestWebSurvey)
#include "tst_websurvey.moc"
