// SPDX-License-Identifier: GPL-3.0-or-later
// What the follower reads from another station's stream: the framing of its events (however
// the bytes are cut), the payloads of its current, seconds and quality events, bad input, and
// the seconds handed on in order and once each whatever mix of live readings and replays.
#include "follow/FollowEvents.h"
#include "follow/FollowedSeconds.h"

#include <QTest>

using follow::SseEvent;
using follow::SseParser;

class tst_followevents : public QObject {
    Q_OBJECT

private slots:
    void framing_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QStringList>("events"); // name|id|data each

        QTest::newRow("named event with id")
            << QByteArray("id: 17\nevent: current\ndata: {}\n\n") << QStringList{"current|17|{}"};
        QTest::newRow("CR LF and lone CR line ends")
            << QByteArray("event: a\r\ndata: x\r\rdata: y\r\n\r\n")
            << QStringList{"a||x", "message||y"};
        QTest::newRow("data on several lines joined")
            << QByteArray("data: 1\ndata: 2\n\n") << QStringList{"message||1\n2"};
        QTest::newRow("comments and events without data are nothing")
            << QByteArray(": keep-alive\n\nevent: gap\n\nretry: 2000\n\n") << QStringList{};
        QTest::newRow("no space after the colon")
            << QByteArray("event:seconds\ndata:[1]\n\n") << QStringList{"seconds||[1]"};
        QTest::newRow("an unfinished event waits")
            << QByteArray("data: done\n\ndata: half") << QStringList{"message||done"};
    }
    void framing() {
        QFETCH(QByteArray, stream);
        QFETCH(QStringList, events);
        // Whole, and one byte at a time: the same events.
        for (const int chunk : {int(stream.size()), 1}) {
            SseParser parser;
            QStringList got;
            for (qsizetype i = 0; i < stream.size(); i += chunk) {
                QVERIFY(parser.Feed(stream.mid(i, chunk)));
                for (const SseEvent& e : parser.Take())
                    got << QString::fromUtf8(e.name + '|' + e.id + '|' + e.data);
            }
            QCOMPARE(got, events);
        }
    }

    void oversizedEventRefused() {
        SseParser parser;
        QVERIFY(parser.Feed("data: " + QByteArray(1000, 'x') + "\n"));
        bool ok = true;
        for (int i = 0; i < 2000 && ok; ++i)
            ok = parser.Feed("data: " + QByteArray(1000, 'x') + "\n");
        QVERIFY(!ok);
    }

    void current_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<bool>("taken");

        const QByteArray full =
            R"({"station":"Pier","connection":"connected","age_seconds":0.4,)"
            R"("speed":{"mps":4.12,"value":8.01,"unit":"kn"},"direction":{"degrees":338},)"
            R"("mean_2min":{"mps":3.5},"mean_10min":{"mps":3.1},"gust_3s":{"mps":6.2},)"
            R"("lull_3s":null,"beaufort":{"force":2,"name":"Light breeze"},)"
            R"("direction_10min":{"degrees":330,"calm":false,"steadiness":0.91,)"
            R"("spread_degrees":25},"coverage_10min":0.412,"qc":{"speed":"suspect",)"
            R"("direction":"pass","reasons":["step","gust factor"],"suspect_10min":3,)"
            R"("failed_10min":1,"good_share_today":0.9987,"recovery_24h":null}})";
        QTest::newRow("a whole reading") << full << QByteArray("1765609163123") << true;
        QTest::newRow("no id: no reading yet") << full << QByteArray() << false;
        QTest::newRow("an id that is no number") << full << QByteArray("12x") << false;
        QTest::newRow("no speed yet")
            << QByteArray(R"({"station":"Pier","speed":null})") << QByteArray("5") << false;
        QTest::newRow("not JSON") << QByteArray("{\"speed\":") << QByteArray("5") << false;
        QTest::newRow("a negative speed")
            << QByteArray(R"({"speed":{"mps":-3}})") << QByteArray("5") << false;
    }
    void current() {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, id);
        QFETCH(bool, taken);
        const auto r = follow::ParseCurrent(data, id);
        QCOMPARE(r.has_value(), taken);
        if (!taken)
            return;
        QCOMPARE(r->ms, Q_INT64_C(1765609163123));
        QCOMPARE(r->station, QStringLiteral("Pier"));
        QCOMPARE(r->mps, 4.12);
        QCOMPARE(r->direction, 338);
        QCOMPARE(r->ageSeconds, 0.4);
        QCOMPARE(r->figures.mean2.value_or(-1), 3.5);
        QCOMPARE(r->figures.mean10.value_or(-1), 3.1);
        QCOMPARE(r->figures.gust.value_or(-1), 6.2);
        QVERIFY(!r->figures.lull);
        QCOMPARE(r->figures.beaufort.value_or(-1), 2);
        QCOMPARE(r->figures.direction.value_or(-1), 330.0);
        QCOMPARE(r->figures.directionSpread.value_or(-1), 25.0);
        QCOMPARE(r->figures.coverage10, 0.412);
        QCOMPARE(r->qc.speed, wind::QcFlag::Suspect);
        QCOMPARE(r->qc.direction, wind::QcFlag::Pass);
        QCOMPARE(r->qc.reasons, quint16(wind::QcStep | wind::QcGustFactor));
        QCOMPARE(r->figures.suspect10, 3);
        QCOMPARE(r->figures.failed10, 1);
        QVERIFY(!r->figures.recovery24h);
    }

    void replayedSeconds() {
        const QVector<WindSecond> s = follow::ParseSeconds(
            R"([{"t":"2026-12-13T06:59:20Z","mean":3.25,"max":4,"min":2.5,"direction":271},)"
            R"({"t":"2026-12-13T06:59:21Z","mean":30,"max":30,"min":30,"qc":"fail"},)"
            R"({"t":"not a time","mean":1},{"t":"2026-12-13T06:59:23Z"}])");
        QCOMPARE(s.size(), 2);
        QCOMPARE(s[0].t, Q_INT64_C(1797145160));
        QCOMPARE(s[0].Mean(), 3.25);
        QCOMPARE(s[0].max, 4.0);
        QCOMPARE(s[0].min, 2.5);
        QCOMPARE(s[0].dirN, 1);
        QVERIFY(!s[0].Failed());
        QCOMPARE(s[1].dirN, 0);
        QVERIFY(s[1].Failed());
    }

    // Seconds go on in order and once each, whatever mix of live readings and replays.
    void secondsInOrderOnce() {
        FollowedSeconds seconds;
        const qint64 t0 = 1765609160;
        const wind::QcVerdict pass;
        seconds.AddReading(t0 * 1000 + 100, 3.0, 90, pass);
        seconds.AddReading(t0 * 1000 + 600, 5.0, 90, pass);
        seconds.AddReading((t0 + 1) * 1000, 4.0, 90, pass);
        // Held for the source's verdict until three seconds after it.
        QVERIFY(seconds.Take((t0 + 2) * 1000 + 999).isEmpty());
        wind::QcVerdict spike;
        spike.speed = wind::QcFlag::Fail;
        spike.reasons = wind::QcSpike;
        seconds.Judge(t0 + 1, spike);
        QVector<WindSecond> out = seconds.Take((t0 + 4) * 1000);
        QCOMPARE(out.size(), 2);
        QCOMPARE(out[0].Mean(), 4.0);
        QCOMPARE(out[0].n, 2);
        QVERIFY(out[1].Failed());
        // A reading for a second already handed over is left out of the seconds.
        seconds.AddReading(t0 * 1000 + 900, 9.0, 90, pass);
        QVERIFY(seconds.TakeAll().isEmpty());

        // A replay gives the missed seconds whole, replacing a part seen live; the snapshot that
        // follows it (the newest reading again) adds nothing to them.
        seconds.AddReading((t0 + 5) * 1000, 1.0, 0, pass);
        WindSecond a;
        a.t = t0 + 5;
        a.Add(2.0, 10);
        WindSecond b;
        b.t = t0 + 6;
        b.Add(2.5, 20);
        WindSecond old;
        old.t = t0 + 1;
        old.Add(7.0, 20);
        seconds.AddReplayed({old, a, b});
        seconds.AddReading((t0 + 6) * 1000 + 500, 8.0, 20, pass);
        out = seconds.TakeAll();
        QCOMPARE(out.size(), 2);
        QCOMPARE(out[0].t, t0 + 5);
        QCOMPARE(out[0].Mean(), 2.0);
        QCOMPARE(out[1].t, t0 + 6);
        QCOMPARE(out[1].n, 1);
        QCOMPARE(seconds.LastHanded().value_or(0), t0 + 6);
    }

    // A reading the source refused for its range counts in its second, in no figure.
    void refusedReadingCounted() {
        FollowedSeconds seconds;
        wind::QcVerdict range;
        range.speed = wind::QcFlag::Fail;
        range.reasons = wind::QcRange;
        seconds.AddReading(5000, 224.0, 10, range);
        seconds.AddReading(5500, 3.0, 10, wind::QcVerdict());
        const QVector<WindSecond> out = seconds.TakeAll();
        QCOMPARE(out.size(), 1);
        QCOMPARE(out[0].n, 1);
        QCOMPARE(out[0].failedReadings, 1);
        QCOMPARE(out[0].Mean(), 3.0);
    }
};

QTEST_GUILESS_MAIN(tst_followevents)
#include "tst_followevents.moc"
