// SPDX-License-Identifier: GPL-3.0-or-later
// The station's web front end over real HTTP: a station on a simulated board serving on a port
// the system chose, asked with requests written byte by byte.
#include "../uploads/SendOnce.h"
#include "WebRig.h"

#include "FixedClock.h"
#include "HistoryGenerator.h"
#include "LocalHttpServer.h"
#include "history/HistoryOutput.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryRows.h"
#include "history/HistoryStore.h"
#include "uploads/UploadsOutput.h"
#include "web/EventStream.h"
#include "web/WebApi.h"
#include "web/WebServer.h"
#include "wind/WindSummary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTimeZone>

#include <ctime>

namespace {

// The web token for token and reset; token_data also tries its last character changed and a prefix
// of it, so only an exact match passes.
constexpr char Token[] = "tok-5f1e9a";
// Set as the MQTT password in endpoints; no answer of any endpoint may contain it.
constexpr char MqttSecret[] = "mqtt-s3cret-pass";
// The Windy password; one row of networksInStationAndMetrics has the server echo it, to check it
// is masked and never reaches the page, the metrics or the journal.
constexpr char WindySecret[] = "windy-s3cret-pw";

// Parses the body as a JSON object; a body that is not one gives an empty object, so lookups on a
// failed answer yield undefined values instead of failing here.
QJsonObject Json(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

// Runs the openssl command with the given arguments and reports success only when it finished
// within 30 seconds with exit code zero; tests use it to make a self-signed certificate.
bool Openssl(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("openssl"), arguments);
    return tool.waitForFinished(30000) && tool.exitCode() == 0;
}

// Writes one reading a second over [from, to) at `speed` (m/s, from 200 degrees) into the
// history file at `path`, with the minute rows of the whole minutes it covers.
bool WriteWind(const QString& path, qint64 from, qint64 to, double speed) {
    // Makes the data folder first, so the store can be opened on the path the station reads later.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    HistoryStore store;
    if (!store.Open(path, true, false).Ok())
        return false;
    // byTime keeps each written second by its time, so the minute summaries below can look them
    // up.
    HistoryBatch batch;
    QHash<qint64, WindSecond> byTime;
    for (qint64 t = from; t < to; ++t) {
        WindSecond second;
        second.t = t;
        second.Add(speed, 200);
        batch.seconds.append(second);
        byTime.insert(t, second);
    }
    // Gives null for a time with no written second, which WindSummary::Of receives for the parts
    // of a minute outside [from, to).
    const auto lookup = [&byTime](qint64 t) -> const WindSecond* {
        const auto found = byTime.constFind(t);
        return found == byTime.constEnd() ? nullptr : &found.value();
    };
    // Minutes start at from rounded down to a whole minute: from 125 to 250 gives minutes 120, 180
    // and 240, each summarised over its seconds 0 to 59.
    for (qint64 minute = (from / 60) * 60; minute < to; minute += 60)
        batch.minutes.append(MinuteRow{minute, WindSummary::Of(minute, minute + 59, lookup)});
    // The store is closed before returning, whatever the write gave.
    const bool ok = store.Write(batch).Ok();
    store.Close();
    return ok;
}

// The time zone the process reads local times in, for as long as it lives.
struct ScopedZone {
    // Members are initialised before the constructor body, so the old TZ is read before it is
    // replaced.
    QByteArray before = qgetenv("TZ");
    // Whether TZ was set at all, so the destructor unsets it instead of leaving it empty.
    bool had = qEnvironmentVariableIsSet("TZ");
    explicit ScopedZone(const QByteArray& zone) {
        qputenv("TZ", zone);
        // tzset makes the C library read TZ again now; without it, local times could still follow
        // the old zone.
        tzset();
    }
    ~ScopedZone() {
        if (had)
            qputenv("TZ", before);
        else
            qunsetenv("TZ");
        // Same again after restoring, so later tests see the process's own zone.
        tzset();
    }
};

// The process's peak resident memory so far.
qint64 PeakResidentKb() {
    // Reads VmHWM, the peak resident size in kB, from Linux's /proc/self/status; without that file
    // or line the result is 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The count of connections the caps closed, from the metrics.
int Refused(const QByteArray& metrics) {
    // The leading newline anchors the name to the start of a line, so a longer metric ending in
    // the same text is not taken; an absent name gives -1.
    const QByteArray name = "\nventaro_web_connections_refused_total ";
    const int at = metrics.indexOf(name);
    // Reads at most 12 characters after the name and stops at the end of the line.
    return at < 0 ? -1 : metrics.mid(at + name.size(), 12).split('\n').first().toInt();
}

// This computer's first IPv4 address on a network interface that is up, other than loopback;
// null when there is none.
QHostAddress NetworkAddress() {
    // Skips interfaces that are down, not running or loopback; the first IPv4 address that is not
    // loopback is returned.
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (!(i.flags() & QNetworkInterface::IsUp) || !(i.flags() & QNetworkInterface::IsRunning) ||
            (i.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : i.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !entry.ip().isLoopback())
                return entry.ip();
    }
    // A default QHostAddress is null, which the caller checks in order to skip.
    return {};
}

} // namespace

// Most tests build their own WebRig, start it, feed it board lines, and then speak raw HTTP to its
// port, so no settings or connections carry from one test to the next.
class TestWeb : public QObject {
    Q_OBJECT

private slots:
    // Plain HTTP never loads the TLS library (megabytes resident): only HTTPS does. First of
    // the tests, so that nothing before it in this process has loaded it.
    void plainHttpLeavesTlsUnloaded() {
        WebRig rig;
        QVERIFY(rig.Start());
        QVERIFY(rig.Line(1000, 500));
        // Page, script, JSON and metrics all answer first, so the plain server has done each kind
        // of work before the check.
        for (const char* target : {"/", "/js/main.js", "/api/v1/current", "/metrics"})
            QCOMPARE(Send(rig.Port(), Get(target)).status, 200);
        // /proc/self/maps lists every mapped file, so a loaded TLS backend plugin would show there
        // by name.
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            QSKIP("no /proc/self/maps here");
        QVERIFY(!maps.readAll().contains("opensslbackend"));
    }

    // Each row gives a raw request, the expected status, the start of the content type, and a
    // fragment the body must hold.
    void endpoints_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("contains");
        // get wraps Get, whose requests ask the server to close after answering, so Send can read
        // to the end.
        const auto get = [](const char* target) { return Get(target); };
        QTest::newRow("page") << get("/") << 200 << QByteArray("text/html")
                              << QByteArray("<canvas");
        QTest::newRow("kiosk page")
            << get("/?kiosk") << 200 << QByteArray("text/html") << QByteArray("js/main.js");
        QTest::newRow("script") << get("/js/live.js") << 200 << QByteArray("text/javascript")
                                << QByteArray("EventSource");
        QTest::newRow("style") << get("/style.css") << 200 << QByteArray("text/css")
                               << QByteArray("prefers-color-scheme");
        QTest::newRow("current") << get("/api/v1/current") << 200 << QByteArray("application/json")
                                 << QByteArray("\"connection\":\"connected\"");
        QTest::newRow("station") << get("/api/v1/station") << 200 << QByteArray("application/json")
                                 << QByteArray("\"time_zone\"");
        QTest::newRow("history") << get("/api/v1/history?from=-1h") << 200
                                 << QByteArray("application/json") << QByteArray("\"points\"");
        QTest::newRow("history iso range")
            << get("/api/v1/history?from=2020-01-01T00:00:00Z&to=2020-01-02T00:00:00Z&step=60")
            << 200 << QByteArray("application/json") << QByteArray("\"step_seconds\"");
        QTest::newRow("history csv") << get("/api/v1/history?from=-1h&format=csv") << 200
                                     << QByteArray("text/csv") << QByteArray("time,mean_mps");
        QTest::newRow("rose") << get("/api/v1/rose?from=-24h") << 200
                              << QByteArray("application/json") << QByteArray("\"sectors\"");
        QTest::newRow("records") << get("/api/v1/records") << 200 << QByteArray("application/json")
                                 << QByteArray("\"ever\"");
        QTest::newRow("metrics") << get("/metrics") << 200 << QByteArray("text/plain")
                                 << QByteArray("ventaro_board_lines_total{result=\"accepted\"} ");
        // The HEAD row names no fragment; the test also requires its body to come back empty.
        QTest::newRow("head") << QByteArray("HEAD /api/v1/current HTTP/1.1\r\nHost: x\r\n"
                                            "Connection: close\r\n\r\n")
                              << 200 << QByteArray("application/json") << QByteArray();
        QTest::newRow("unknown path")
            << get("/wp-admin") << 404 << QByteArray("application/json") << QByteArray("error");
        // The preferences file's name is answered 404 like any unknown path.
        QTest::newRow("preferences file")
            << get("/ventaroprefs.txt") << 404 << QByteArray("application/json") << QByteArray();
        // Dot segments are refused with 400, both plain and percent-encoded, and the message names
        // the path.
        QTest::newRow("dot dot") << get("/../../etc/passwd") << 400
                                 << QByteArray("application/json") << QByteArray("path");
        QTest::newRow("encoded dot dot") << get("/%2e%2e/%2e%2e/etc/passwd") << 400
                                         << QByteArray("application/json") << QByteArray("path");
        QTest::newRow("post") << QByteArray("POST /api/v1/current HTTP/1.1\r\nHost: x\r\n"
                                            "Content-Length: 2\r\nConnection: close\r\n\r\n{}")
                              << 405 << QByteArray("application/json") << QByteArray("GET");
        // A from later than to is refused with a message containing "before".
        QTest::newRow("from after to") << get("/api/v1/history?from=2000000&to=1000000") << 400
                                       << QByteArray("application/json") << QByteArray("before");
        // Per-second steps over ten years exceed the point limit, while a century exceeds the
        // 20-year span; each gets its own message.
        QTest::newRow("ten years by the second")
            << get("/api/v1/history?from=-10y&step=1") << 400 << QByteArray("application/json")
            << QByteArray("Too many points");
        QTest::newRow("a century") << get("/api/v1/history?from=-100y") << 400
                                   << QByteArray("application/json") << QByteArray("20 years");
        QTest::newRow("not a number")
            << get("/api/v1/history?from=yesterday") << 400 << QByteArray("application/json")
            << QByteArray("is not a time");
        // A twenty-digit number is refused as not a time, just as a word is.
        QTest::newRow("huge number")
            << get("/api/v1/history?to=99999999999999999999") << 400
            << QByteArray("application/json") << QByteArray("is not a time");
        QTest::newRow("zero step") << get("/api/v1/history?step=0") << 400
                                   << QByteArray("application/json") << QByteArray("step");
        QTest::newRow("negative step") << get("/api/v1/history?step=-5") << 400
                                       << QByteArray("application/json") << QByteArray("step");
        QTest::newRow("unknown format") << get("/api/v1/history?format=xml") << 400
                                        << QByteArray("application/json") << QByteArray("csv");
        QTest::newRow("rose as csv") << get("/api/v1/rose?format=csv") << 400
                                     << QByteArray("application/json") << QByteArray("JSON");
        // 6000 characters of query make the request line too long, giving 414.
        QTest::newRow("long address") << get("/api/v1/history?x=" + QByteArray(6000, 'a')) << 414
                                      << QByteArray("application/json") << QByteArray();
    }
    void endpoints() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, contains);
        WebRig rig;
        // The MQTT password is set before Start, so the outputs read it.
        settings::MqttPassword.Set(QString::fromLatin1(MqttSecret));
        QVERIFY(rig.Start());
        // Two lines give current, history and metrics readings to report.
        QVERIFY(rig.Line(1000, 500));
        QVERIFY(rig.Line(900, 520));

        const Answer answer = Send(rig.Port(), request);
        QCOMPARE(answer.status, status);
        // QVERIFY2 prints the actual content type when it does not match.
        QVERIFY2(answer.Header("content-type").startsWith(type), answer.Header("content-type"));
        QVERIFY2(answer.body.contains(contains), answer.body.left(300));
        // Whatever the status, no endpoint may carry the MQTT password.
        QVERIFY(!answer.body.contains(MqttSecret));
        // Every answer, errors included, carries nosniff.
        QCOMPARE(answer.Header("x-content-type-options"), QByteArray("nosniff"));
        if (request.startsWith("HEAD"))
            QVERIFY(answer.body.isEmpty());
    }

    // The page arrives with the current reading in a data block, so its first value needs no
    // request of its own; text in the reading (the station's name) cannot end that block.
    void pageCarriesTheReading() {
        WebRig rig;
        // The name holds a closing script tag, a script and an ampersand; it must come back whole
        // through JSON but never appear as raw markup in the page.
        settings::StationName.Set(QStringLiteral("Pier </script><script>alert(1)</script> & co"));
        QVERIFY(rig.Start());
        QVERIFY(rig.Line(1000, 500));
        const Answer page = Send(rig.Port(), Get("/"));
        QCOMPARE(page.status, 200);
        // The block is found by its exact opening tag and ends at the first </script> after it, so
        // a name written raw would end it early.
        const QByteArray open = "<script type=\"application/json\" id=\"reading\">";
        const qsizetype from = page.body.indexOf(open);
        QVERIFY2(from >= 0, page.body.right(300));
        const qsizetype to = page.body.indexOf("</script>", from);
        const QByteArray block = page.body.mid(from + open.size(), to - from - open.size());
        // No <, > or & may stand raw in the block, so the name must be written with escapes that
        // JSON parsing turns back into these characters.
        QVERIFY(!block.contains('<') && !block.contains('>') && !block.contains('&'));
        const QJsonObject reading = Json(block);
        QCOMPARE(reading.value("station").toString(),
                 QStringLiteral("Pier </script><script>alert(1)</script> & co"));
        // The embedded speed equals what /api/v1/current gives at the same moment.
        QCOMPARE(reading.value("speed").toObject().value("mps").toDouble(),
                 Json(Send(rig.Port(), Get("/api/v1/current")).body)
                     .value("speed")
                     .toObject()
                     .value("mps")
                     .toDouble());
    }

    // What the API says matches the station: speeds in m/s and the user's unit, named.
    void currentAndHistoryCarryTheReadings() {
        WebRig rig;
        QVERIFY(rig.Start());
        for (int i = 0; i < 5; ++i)
            QVERIFY(rig.Line(1000, 500));
        const QJsonObject current = Json(Send(rig.Port(), Get("/api/v1/current")).body);
        const QJsonObject speed = current.value("speed").toObject();
        QVERIFY(speed.value("mps").toDouble() > 0);
        // The default unit's key here is mph.
        QCOMPARE(current.value("units").toObject().value("key").toString(), QStringLiteral("mph"));
        // The value in the user's unit is the m/s speed times 2.236936 mph per m/s, within 0.05.
        QVERIFY(std::abs(speed.value("value").toDouble() -
                         speed.value("mps").toDouble() * 2.236936) < 0.05);
        QVERIFY(!current.value("direction").toObject().value("point").toString().isEmpty());
        QVERIFY(!current.value("stale").toBool());
        QVERIFY(current.value("mean_2min").isObject());

        // The recorder hands its rows over once a second; the history then shows them.
        // The station hands a second over once its neighbour can tell a spike (at the latest a
        // few seconds after the board falls silent), then the recorder's next hand-over.
        rig.station->Output<HistoryOutput>()->Recorder()->FlushNow();
        // Waits up to 15 seconds, the time the comment above allows for the hand-over; step=1 asks
        // for one point per second.
        QTRY_VERIFY_WITH_TIMEOUT(
            Json(Send(rig.Port(), Get("/api/v1/history?from=-10m&step=1")).body)
                    .value("points")
                    .toArray()
                    .size() >= 1,
            15000);
        const QJsonObject station = Json(Send(rig.Port(), Get("/api/v1/station")).body);
        // With the simulated board, the station reports firmware "110".
        QCOMPARE(station.value("firmware").toString(), QStringLiteral("110"));
        // The outputs list must include one named web.
        bool listed = false;
        for (const QJsonValue& output : station.value("outputs").toArray())
            listed = listed || output.toObject().value("name").toString() == QLatin1String("web");
        QVERIFY(listed);
    }

    // The check's verdict: in the current reading (words of the check, counts, shares), in each
    // history point (its suspect and failed seconds, also in the CSV), and as a `quality` event
    // on the stream when a second is judged otherwise than its readings said (a spike known a
    // second late); a second that passes sends nothing.
    void qualityInCurrentHistoryAndStream() {
        WebRig rig;
        QVERIFY(rig.Start());
        for (int i = 0; i < 3; ++i)
            QVERIFY(rig.Line(1000, 500));
        // The current reading's check block holds the speed verdict, a reasons array and the
        // counts and shares named below.
        const QJsonObject qc =
            Json(Send(rig.Port(), Get("/api/v1/current")).body).value("qc").toObject();
        QCOMPARE(qc.value("speed").toString(), QStringLiteral("pass"));
        QVERIFY(qc.value("reasons").isArray());
        for (const char* key :
             {"direction", "suspect_10min", "failed_10min", "good_share_today", "recovery_24h"})
            QVERIFY2(qc.contains(key), key);

        rig.station->Output<HistoryOutput>()->Recorder()->FlushNow();
        QJsonArray points;
        QTRY_VERIFY_WITH_TIMEOUT(
            (points = Json(Send(rig.Port(), Get("/api/v1/history?from=-10m&step=1")).body)
                          .value("points")
                          .toArray())
                    .size() >= 1,
            15000);
        // Steady lines give points with no failed or suspect seconds; toInt(-1) makes a missing
        // key fail the comparison.
        QCOMPARE(points.first().toObject().value("failed").toInt(-1), 0);
        QCOMPARE(points.first().toObject().value("suspect").toInt(-1), 0);
        // The CSV header is checked in full, suspect and failed columns last.
        QVERIFY(Send(rig.Port(), Get("/api/v1/history?from=-10m&step=1&format=csv"))
                    .body.startsWith("time,mean_mps,mean_low_mps,mean_high_mps,gust_mps,lull_mps,"
                                     "direction_degrees,suspect_seconds,failed_seconds\r\n"));

        StreamClient client;
        QVERIFY(client.Open(rig.Port()));
        QVERIFY(client.WaitFor("event: current\n"));
        bool valid = false;
        // The last reading's time fixes which seconds the test hands straight to the web output.
        const qint64 t = rig.station->LastReading(&valid).time.toSecsSinceEpoch();
        QVERIFY(valid);
        // A passing second just before it, which must send no quality event.
        WindSecond passed;
        passed.t = t - 1;
        passed.Add(1.0, 90);
        rig.Web()->TakeSecond(passed);
        // A spike at the reading's own time, its flags saying failed with the spike reason, unlike
        // what its readings said, so a quality event is due.
        WindSecond spike;
        spike.t = t;
        spike.Add(224.0, 90);
        spike.qc = {wind::QcFlag::Fail, wind::QcFlag::Pass, wind::QcSpike};
        rig.Web()->TakeSecond(spike);
        QVERIFY(client.WaitFor("event: quality\n"));
        const QJsonObject event = Json(client.LastData("quality"));
        // The event's time is the spike's second, written as WebApi::IsoTime writes it.
        QCOMPARE(event.value("t").toString(), WebApi::IsoTime(t));
        QCOMPARE(event.value("qc").toString(), QStringLiteral("fail"));
        QCOMPARE(event.value("speed").toString(), QStringLiteral("fail"));
        QCOMPARE(event.value("reasons").toArray(), QJsonArray{QStringLiteral("spike")});
        // Exactly one quality event: the passing second sent none.
        QCOMPARE(client.Count("event: quality\n"), 1);
    }

    // A month of history behind the station: every range answers from it, in bounded time.
    void historyRoseAndRecordsFromTheStore_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("day by minutes")
            << QByteArray("/api/v1/history?from=-24h&step=300") << QByteArray("points");
        QTest::newRow("day by seconds")
            << QByteArray("/api/v1/history?from=-1h&step=10") << QByteArray("points");
        QTest::newRow("month by hours")
            << QByteArray("/api/v1/history?from=-30d") << QByteArray("points");
    }
    void historyRoseAndRecordsFromTheStore() {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, key);
        WebRig rig;
        QVERIFY(QDir().mkpath(rig.folders.Path(QStringLiteral("data/ventaro"))));
        HistoryGeneratorOptions options;
        // The generated history ends a minute before now and is written before Start, so the
        // station opens it with the file already there.
        options.end = QDateTime::currentSecsSinceEpoch() - 60;
        options.days = 31;
        options.secondDays = 1;
        const HistoryGeneratorResult made = GenerateHistory(
            rig.folders.Path(QStringLiteral("data/ventaro/history.sqlite")), options);
        QVERIFY2(made.error.isEmpty(), qPrintable(made.error));
        QVERIFY(rig.Start());

        const QJsonObject history = Json(Send(rig.Port(), Get(target)).body);
        const QJsonArray points = history.value(QString::fromLatin1(key)).toArray();
        // More than 10 points shows the range was read from the store; at most 1000 shows the step
        // keeps the answer bounded, e.g. a day at 300 s is 288 points and an hour at 10 s is 360.
        QVERIFY(points.size() > 10);
        QVERIFY(points.size() <= 1000);
        // At least one point must carry a gust and one a numeric direction.
        bool gust = false, direction = false;
        for (const QJsonValue& p : points) {
            gust = gust || p.toObject().value("gust").toDouble() > 0;
            direction = direction || p.toObject().value("direction").isDouble();
        }
        QVERIFY(gust && direction);

        const QJsonObject rose = Json(Send(rig.Port(), Get("/api/v1/rose?from=-30d")).body);
        QVERIFY(rose.value("count").toDouble() > 0);
        // The rose always has 16 sectors.
        QCOMPARE(rose.value("sectors").toArray().size(), 16);
        const QJsonObject ever =
            Json(Send(rig.Port(), Get("/api/v1/records")).body).value("ever").toObject();
        QVERIFY(ever.value("gust").toObject().value("mps").toDouble() > 0);
        QVERIFY(!ever.value("gust").toObject().value("time").toString().isEmpty());
        // The record one-minute mean cannot exceed the record gust.
        QVERIFY(ever.value("mean_1min").toObject().value("mps").toDouble() <=
                ever.value("gust").toObject().value("mps").toDouble());
    }

    // A bearer header or a token query parameter both work; the page, the API, the metrics and the
    // stream need the token, the script does not.
    void token_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::newRow("none") << Get("/api/v1/current") << 401;
        QTest::newRow("bearer") << Get("/api/v1/current", "Authorization: Bearer tok-5f1e9a\r\n")
                                << 200;
        QTest::newRow("wrong bearer")
            << Get("/api/v1/current", "Authorization: Bearer tok-5f1e9b\r\n") << 401;
        QTest::newRow("prefix of it")
            << Get("/api/v1/current", "Authorization: Bearer tok-5f1e\r\n") << 401;
        QTest::newRow("query") << Get("/api/v1/current?token=tok-5f1e9a") << 200;
        QTest::newRow("wrong query") << Get("/api/v1/current?token=nope") << 401;
        QTest::newRow("metrics without") << Get("/metrics") << 401;
        QTest::newRow("stream without") << Get("/api/v1/events") << 401;
        QTest::newRow("page without") << Get("/") << 401;
        QTest::newRow("page with") << Get("/?token=tok-5f1e9a") << 200;
        QTest::newRow("script without") << Get("/js/main.js") << 200;
    }
    void token() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        WebRig rig;
        settings::WebToken.Set(QString::fromLatin1(Token));
        QVERIFY(rig.Start());
        QVERIFY(rig.Line(1000, 500));
        const Answer answer = Send(rig.Port(), request);
        QCOMPARE(answer.status, status);
        // Never echoed: not in the answer, not in what the station says.
        QVERIFY(!answer.body.contains(Token));
        for (const StationMessage& m : rig.messages)
            QVERIFY(!m.text.contains(QLatin1String(Token)));
        // Every 401 names the Bearer scheme in WWW-Authenticate.
        if (status == 401)
            QVERIFY(answer.Header("www-authenticate").startsWith("Bearer"));
    }

    // Reset answers 403 when no token is configured at all, 401 for a missing or wrong token, and
    // 404 to GET on the reset path.
    void reset_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const QByteArray post = "POST /api/v1/reset HTTP/1.1\r\nHost: localhost\r\n"
                                "Connection: close\r\nContent-Length: 0\r\n";
        QTest::newRow("no token set: refused") << QString() << QByteArray(post + "\r\n") << 403;
        QTest::newRow("token set, none given")
            << QString::fromLatin1(Token) << QByteArray(post + "\r\n") << 401;
        QTest::newRow("wrong token")
            << QString::fromLatin1(Token) << QByteArray(post + "Authorization: Bearer nope\r\n\r\n")
            << 401;
        QTest::newRow("right token resets")
            << QString::fromLatin1(Token)
            << QByteArray(post + "Authorization: Bearer " + Token + "\r\n\r\n") << 200;
        QTest::newRow("GET does not reset")
            << QString::fromLatin1(Token)
            << Get("/api/v1/reset", "Authorization: Bearer " + QByteArray(Token) + "\r\n") << 404;
    }
    void reset() {
        QFETCH(QString, token);
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        WebRig rig;
        settings::WebToken.Set(token);
        QVERIFY(rig.Start());
        QVERIFY(rig.Line(1000, 500));
        // Counts resetRequested, to check which answers actually reset.
        QSignalSpy resets(rig.station.get(), &WindStation::resetRequested);
        const Answer answer = Send(rig.Port(), request);
        QCOMPARE(answer.status, status);
        // Only a 200 emits resetRequested, once, naming "the web API" as its source.
        QCOMPARE(resets.size(), status == 200 ? 1 : 0);
        if (status == 200)
            QCOMPARE(resets.at(0).at(0).toString(), QStringLiteral("the web API"));
    }

    void https() {
        WebRig rig;
        const QString cert = rig.folders.Path(QStringLiteral("web.crt"));
        const QString key = rig.folders.Path(QStringLiteral("web.key"));
        // A self-signed P-256 certificate for localhost, valid two days, made before Start reads
        // the files.
        QVERIFY(
            Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                     "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=localhost",
                     "-addext", "subjectAltName=DNS:localhost"}));
        settings::WebCertFile.Set(cert);
        settings::WebKeyFile.Set(key);
        QVERIFY(rig.Start());
        QVERIFY(rig.Web()->Tls());
        // With TLS on, the addresses the output gives start with https.
        QVERIFY(rig.Web()->Addresses().first().startsWith(QLatin1String("https://")));
        QVERIFY(rig.Line(1000, 500));

        QSslSocket tls;
        // The test's socket takes this certificate as its authority, so the handshake with the
        // server succeeds.
        QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
        trust.setCaCertificates(QSslCertificate::fromPath(cert));
        tls.setSslConfiguration(trust);
        // Send sees the QSslSocket and connects encrypted to localhost, the name the certificate
        // carries.
        const Answer answer = Send(rig.Port(), Get("/api/v1/current"), &tls);
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.body.contains("\"connection\""));
        // Plain HTTP on the TLS port gets no answer.
        QCOMPARE(Send(rig.Port(), Get("/api/v1/current")).status, 0);
    }

    // Each row makes Start fail with a single error message containing the given words.
    void refusedSettings_data() {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("bind");
        QTest::addColumn<QString>("said");
        QTest::newRow("missing certificate") << QStringLiteral("missing.crt") << QString()
                                             << QStringLiteral("cannot be read as PEM");
        QTest::newRow("not an address")
            << QString() << QStringLiteral("my-laptop") << QStringLiteral("is not an IP address");
        // An address held by no interface of this computer, so the bind fails.
        QTest::newRow("an address not here") << QString() << QStringLiteral("203.0.113.7")
                                             << QStringLiteral("is not served on port");
    }
    void refusedSettings() {
        QFETCH(QString, certificate);
        QFETCH(QString, bind);
        QFETCH(QString, said);
        WebRig rig;
        // The certificate row points at files that were never created.
        if (!certificate.isEmpty()) {
            settings::WebCertFile.Set(rig.folders.Path(certificate));
            settings::WebKeyFile.Set(rig.folders.Path(QStringLiteral("missing.key")));
        }
        if (!bind.isEmpty())
            settings::WebBind.Set(bind);
        QVERIFY(!rig.Start());
        QVERIFY2(rig.Said(said), qPrintable(rig.messages.value(0).text));
        // Exactly one message, and it is an error.
        QCOMPARE(rig.messages.size(), 1);
        QCOMPARE(rig.messages.first().kind, StationMessage::Kind::Error);
        QVERIFY(!rig.Web()->Health().ok);
        // The station runs on without the page.
        QVERIFY(rig.Line(1000, 500));
    }

    void portInUse() {
        QTcpServer holder;
        // A listener on a system-chosen port holds it, so the station is told to use a busy port.
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        WebRig rig;
        settings::WebPort.Set(qint32(holder.serverPort()));
        QVERIFY(!rig.Start());
        QVERIFY(rig.Said(QStringLiteral("port %1 is in use").arg(holder.serverPort())));
        // PortFree agrees the port is taken.
        QVERIFY(!WebOutput::PortFree(QStringLiteral("127.0.0.1"), holder.serverPort()));
        QVERIFY(rig.Line(1000, 500));
        // Freed and applied again: served.
        holder.close();
        // Applying settings again retries the bind; the served message then names the address.
        rig.station->ApplyOutputSettings();
        QVERIFY(rig.Web()->Serving());
        QVERIFY(rig.Said(QStringLiteral("The web page is served at http://127.0.0.1:")));
    }

    void streamCarriesReadings() {
        WebRig rig;
        QVERIFY(rig.Start());
        QVERIFY(rig.Line(1000, 500));
        StreamClient client;
        QVERIFY(client.Open(rig.Port()));
        // Open waited for the end of the head, so received starts with the stream's status and
        // headers.
        const Answer head = Parse(client.received);
        QCOMPARE(head.status, 200);
        QVERIFY(head.Header("content-type").startsWith("text/event-stream"));
        // The header tells a buffering proxy in front not to hold events back.
        QCOMPARE(head.Header("x-accel-buffering"), QByteArray("no"));
        QVERIFY(client.WaitFor("event: current\ndata: "));
        // Events carry ids a client can resume from.
        QVERIFY(client.received.contains("\nid: "));
        const double first =
            Json(client.LastData("current")).value("speed").toObject().value("mps").toDouble();

        // A burst of lines becomes a few events, the last one carrying the last line.
        const int before = client.Count("event: current");
        // Thirty lines at period 300 instead of 1000; the speed must more than double.
        for (int i = 0; i < 30; ++i)
            rig.board->write(InstrumentLine(300, 500));
        QTRY_VERIFY(
            Json(client.LastData("current")).value("speed").toObject().value("mps").toDouble() >
            first * 2);
        // The count rising by fewer than 30 shows lines were merged into fewer events.
        QVERIFY(client.Count("event: current") - before < 30);
        QCOMPARE(rig.Web()->Health().ok, true);
    }

    // Each client gets at most five events a second, and all of them together at most
    // MaxSendsPerSecond: a crowd slows every client's events down rather than the station.
    void eventIntervalSharesABudget_data() {
        // Up to 50 clients each get 200 ms (five a second); beyond that the budget is shared: 64
        // clients get 256 ms, 100 get 400, 1000 get 4000, each 250 events a second in all.
        QTest::addColumn<int>("clients");
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("none") << 0 << 200;
        QTest::newRow("one") << 1 << 200;
        QTest::newRow("fifty") << 50 << 200;
        QTest::newRow("the default limit") << 64 << 256;
        QTest::newRow("a hundred") << 100 << 400;
        QTest::newRow("a thousand") << 1000 << 4000;
    }
    void eventIntervalSharesABudget() {
        QFETCH(int, clients);
        QFETCH(int, intervalMs);
        // EventInterval depends only on the client count, so no server is needed here.
        QCOMPARE(WebOutput::EventInterval(clients), intervalMs);
    }

    // A browser may open the stream on a connection that has just carried another answer.
    void streamOnAReusedConnection() {
        WebRig rig;
        QVERIFY(rig.Start());
        QVERIFY(rig.Line(1000, 500));
        StreamClient client;
        // A plain JSON answer first, on a connection the request does not ask to close.
        QVERIFY(client.Open(rig.Port(), "/api/v1/current"));
        // The JSON body ends with }, so the whole answer has arrived.
        QTRY_VERIFY(client.received.endsWith('}'));
        const Answer first = Parse(client.received);
        QCOMPARE(first.status, 200);
        QVERIFY(Json(first.body).contains("speed"));
        // Cleared so the next parse sees only the stream's head.
        client.received.clear();
        client.socket.write("GET /api/v1/events HTTP/1.1\r\nHost: localhost\r\n\r\n");
        QVERIFY(client.WaitFor("event: current\ndata: "));
        QCOMPARE(Parse(client.received).status, 200);
        const int before = client.Count("event: current");
        QVERIFY(rig.Line(300, 500));
        QTRY_VERIFY(client.Count("event: current") > before);
    }

    void reconnectReplaysMissedSeconds() {
        WebRig rig;
        QVERIFY(rig.Start());
        QVERIFY(rig.Line(1000, 500));
        StreamClient first;
        QVERIFY(first.Open(rig.Port()));
        QVERIFY(first.WaitFor("event: current"));
        // The id is read from the first id line, after "id: ".
        const int idAt = first.received.indexOf("id: ") + 4;
        const QByteArray id = first.received.mid(idAt, first.received.indexOf('\n', idAt) - idAt);
        QVERIFY(id.toLongLong() > 0);
        // abort drops the connection at once, as a lost client would.
        first.socket.abort();

        // Readings across at least two more seconds while the client is away.
        const qint64 start = QDateTime::currentSecsSinceEpoch();
        // Feeds lines until the clock has moved two whole seconds, so at least two seconds exist
        // that the client never saw.
        QVERIFY(QTest::qWaitFor(
            [&] {
                rig.Line(800, 600);
                return QDateTime::currentSecsSinceEpoch() >= start + 2;
            },
            10000));
        StreamClient again;
        // Last-Event-ID makes the station replay the seconds after that id as a seconds event.
        QVERIFY(again.Open(rig.Port(), "/api/v1/events", "Last-Event-ID: " + id + "\r\n"));
        QVERIFY(again.WaitFor("event: seconds\ndata: ["));
        const QJsonArray seconds = QJsonDocument::fromJson(again.LastData("seconds")).array();
        QVERIFY(seconds.size() >= 2);
        QVERIFY(seconds.first().toObject().value("mean").toDouble() > 0);
        QVERIFY(again.WaitFor("event: current"));
    }

    // A stream that comes back after nearly an hour is replayed what fits, the newest seconds,
    // and told to read the rest from the history; it stays open (a reader dropped for its
    // replay's size would come back with the same id and be dropped again).
    void longAbsenceReplayFits_data() {
        // The same replay is checked over plain and TLS sockets.
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain") << false;
        QTest::newRow("https") << true;
    }
    void longAbsenceReplayFits() {
        QFETCH(bool, tls);
        WebRig rig;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // History of 3540 seconds, a minute short of an hour, ending now.
        QVERIFY(WriteWind(rig.folders.Path(QStringLiteral("data/ventaro/history.sqlite")),
                          now - 3540, now, 6.0));
        QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
        if (tls) {
            const QString cert = rig.folders.Path(QStringLiteral("web.crt"));
            const QString key = rig.folders.Path(QStringLiteral("web.key"));
            QVERIFY(Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt",
                             "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert,
                             "-days", "2", "-subj", "/CN=localhost", "-addext",
                             "subjectAltName=DNS:localhost"}));
            settings::WebCertFile.Set(cert);
            settings::WebKeyFile.Set(key);
            trust.setCaCertificates(QSslCertificate::fromPath(cert));
        }
        QVERIFY(rig.Start());
        QVERIFY(rig.Line(1000, 500));

        QSslSocket socket;
        QByteArray received;
        connect(&socket, &QIODevice::readyRead, [&] { received += socket.readAll(); });
        if (tls) {
            socket.setSslConfiguration(trust);
            socket.connectToHostEncrypted(QStringLiteral("localhost"), rig.Port());
            QVERIFY(QTest::qWaitFor([&] { return socket.isEncrypted(); }, 5000));
        } else {
            socket.connectToHost(QHostAddress::LocalHost, rig.Port());
            QVERIFY(socket.waitForConnected(5000));
        }
        // The id is in milliseconds: the first second written times 1000, so every one of the 3540
        // seconds would be due for replay.
        const QByteArray id = QByteArray::number((now - 3540) * 1000);
        socket.write("GET /api/v1/events HTTP/1.1\r\nHost: localhost\r\nLast-Event-ID: " + id +
                     "\r\n\r\n");
        QVERIFY2(
            QTest::qWaitFor([&] { return received.contains("event: current\ndata: "); }, 10000),
            received.left(200));
        // Still connected: the reader was not dropped over the size of its replay.
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(rig.Web()->Health().ok, true);

        // A gap first, then seconds up to the newest the history holds, the last of them with
        // an id a later reconnect resumes from.
        const int gap = int(received.indexOf("event: gap\n"));
        // The gap event must come before the seconds.
        const int seconds = int(received.indexOf("event: seconds\n"));
        QVERIFY(gap > 0 && seconds > gap);
        // Everything received stays under the stream's buffer limit, so the replay was cut to fit.
        QVERIFY(received.size() < EventStream::MaxBufferedBytes);
        const int last = int(received.lastIndexOf("event: seconds\ndata: "));
        const int data = last + int(qstrlen("event: seconds\ndata: "));
        const QJsonArray newest =
            QJsonDocument::fromJson(received.mid(data, received.indexOf('\n', data) - data))
                .array();
        QVERIFY(!newest.isEmpty());
        const qint64 newestT =
            QDateTime::fromString(newest.last().toObject().value("t").toString(), Qt::ISODate)
                .toSecsSinceEpoch();
        // The newest replayed second is at most one second old.
        QVERIFY2(newestT >= now - 1, qPrintable(QString::number(now - newestT)));
        // The id line just before that seconds event is the newest second times 1000.
        QVERIFY(received.mid(0, last).endsWith("id: " + QByteArray::number(newestT * 1000) + '\n'));
    }

    // Records take only what lies inside their period, and give its own time, wherever the
    // station's midnight falls against the hours.
    void recordsKeepToTheirPeriod_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("minutesBefore"); // the strong minute, before local midnight
        QTest::newRow("+5:30") << QByteArray("Asia/Kolkata") << 20;
        QTest::newRow("-3:30") << QByteArray("America/St_Johns") << 20;
        QTest::newRow("+5:45") << QByteArray("Asia/Kathmandu") << 10;
        QTest::newRow("whole hours") << QByteArray("Europe/Berlin") << 20;
    }
    void recordsKeepToTheirPeriod() {
        QFETCH(QByteArray, zone);
        QFETCH(int, minutesBefore);
        // Sets TZ for the C library and the station until the test ends.
        const ScopedZone scopedZone(zone);
        const QTimeZone here(zone);
        // Local midnight of the chosen day in that zone, the start of today's records.
        const QDateTime midnight(QDate(2026, 1, 15), QTime(0, 0), here);
        // The fixed clock reads six hours after midnight.
        FixedClock clock(midnight.addSecs(6 * 3600));
        const platform::ScopedClock scopedClock(&clock);
        WebRig rig;
        const QString path = rig.folders.Path(QStringLiteral("data/ventaro/history.sqlite"));
        // The strong 20 m/s minute lies before local midnight: in the month, not today.
        const qint64 strong = midnight.toSecsSinceEpoch() - minutesBefore * 60;
        // The 8 m/s minute, an hour after midnight, is today's.
        const qint64 today = midnight.toSecsSinceEpoch() + 3600;
        QVERIFY(WriteWind(path, strong, strong + 60, 20.0));
        QVERIFY(WriteWind(path, today, today + 60, 8.0));
        QVERIFY(rig.Start());

        const QJsonObject records = Json(Send(rig.Port(), Get("/api/v1/records")).body);
        const QJsonObject day = records.value("today").toObject();
        // since is that midnight written in UTC.
        QCOMPARE(day.value("since").toString(), WebApi::IsoTime(midnight.toSecsSinceEpoch()));
        for (const char* kind : {"gust", "mean_1min"}) {
            const QJsonObject record = day.value(kind).toObject();
            // Today keeps the weaker 8 m/s minute, since the stronger one lies before midnight;
            // the month keeps 20 m/s with its own time.
            QCOMPARE(record.value("mps").toDouble(), 8.0);
            QCOMPARE(record.value("time").toString(), WebApi::IsoTime(today));
            const QJsonObject month = records.value("month").toObject().value(kind).toObject();
            QCOMPARE(month.value("mps").toDouble(), 20.0);
            QCOMPARE(month.value("time").toString(), WebApi::IsoTime(strong));
        }
    }

    // The name the page and the API give: the one set, or the station's own when none is.
    void stationName_data() {
        // A set name is trimmed; an empty one, or spaces alone, falls back to "Ventaro " and the
        // station id.
        QTest::addColumn<QString>("set");
        QTest::addColumn<bool>("own"); // "Ventaro <station id>"
        QTest::newRow("set") << QStringLiteral("  Pier mast ") << false;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("spaces") << QStringLiteral("   ") << true;
    }
    void stationName() {
        QFETCH(QString, set);
        QFETCH(bool, own);
        WebRig rig;
        settings::StationName.Set(set);
        const QString id = QStringLiteral("5e1f0a7c9b2d");
        settings::StationID.Set(id);
        QVERIFY(rig.Start());
        // The page's reading and the station answer both carry the same name.
        const QString expected = own ? QStringLiteral("Ventaro ") + id : set.trimmed();
        QCOMPARE(Json(Send(rig.Port(), Get("/api/v1/station")).body).value("name").toString(),
                 expected);
        QCOMPARE(Json(Send(rig.Port(), Get("/api/v1/current")).body).value("station").toString(),
                 expected);
    }

    // The speed's 3-second mean beside the reading and the longer means, between the lull and
    // the gust it is the window of.
    void metricsThreeSecondMean() {
        WebRig rig;
        QVERIFY(rig.Start());
        const qint64 start = QDateTime::currentSecsSinceEpoch();
        // Three seconds of steady lines fill the 3-second window.
        QVERIFY(QTest::qWaitFor(
            [&] {
                rig.Line(1000, 500);
                return QDateTime::currentSecsSinceEpoch() >= start + 3;
            },
            10000));
        QVERIFY(rig.Line(1000, 500));
        const QByteArray text = Send(rig.Port(), Get("/metrics")).body;
        // Finds the sample by name at the start of a line and reads up to 20 characters after it,
        // the +2 skipping the newline and the space; -1 when absent.
        const auto value = [&text](const QByteArray& name) {
            const int at = int(text.indexOf("\n" + name + ' '));
            return at < 0 ? -1.0
                          : text.mid(at + name.size() + 2, 20).split('\n').first().toDouble();
        };
        const double mean3 = value("ventaro_wind_speed_meters_per_second{window=\"3s\"}");
        const double reading = value("ventaro_wind_speed_meters_per_second{window=\"reading\"}");
        QVERIFY2(mean3 > 0, text.left(600));
        QVERIFY(reading > 0);
        // A steady wind makes the 3-second mean equal the reading.
        QVERIFY(std::abs(mean3 - reading) < 1e-6); // a steady wind
        QVERIFY(value("ventaro_wind_lull_meters_per_second{window=\"3s\"}") <= mean3 + 1e-9);
        QVERIFY(value("ventaro_wind_gust_meters_per_second{window=\"3s\"}") >= mean3 - 1e-9);
    }

    void clientLimit() {
        WebRig rig;
        settings::WebMaxClients.Set(qint32(2));
        QVERIFY(rig.Start());
        StreamClient a, b;
        QVERIFY(a.Open(rig.Port()));
        QVERIFY(b.Open(rig.Port()));
        const Answer third = Send(rig.Port(), Get("/api/v1/events"));
        // The third stream is refused with 503 and Retry-After.
        QCOMPARE(third.status, 503);
        QVERIFY(!third.Header("retry-after").isEmpty());
        // The others carry on; one leaving makes room.
        QCOMPARE(Send(rig.Port(), Get("/api/v1/current")).status, 200);
        a.socket.abort();
        // QTRY waits until the server has noticed the abort and counts one stream.
        QTRY_COMPARE(
            Json(Send(rig.Port(), Get("/api/v1/station")).body).value("stream_clients").toInt(), 1);
        StreamClient c;
        QVERIFY(c.Open(rig.Port()));
        QCOMPARE(Parse(c.received).status, 200);
    }

    void disconnectMidStream() {
        WebRig rig;
        QVERIFY(rig.Start());
        {
            StreamClient client;
            QVERIFY(client.Open(rig.Port()));
            QVERIFY(rig.Line(1000, 500));
            QVERIFY(client.WaitFor("event: current"));
        } // gone without a word
        // Two more lines follow, and the stream count must then reach zero.
        QVERIFY(rig.Line(900, 500));
        QVERIFY(rig.Line(800, 500));
        QTRY_COMPARE(
            Json(Send(rig.Port(), Get("/api/v1/station")).body).value("stream_clients").toInt(), 0);
        QCOMPARE(Send(rig.Port(), Get("/api/v1/current")).status, 200);
    }

    // A reader that stops reading is dropped when its buffer is full; the others get every
    // event, and the writer never waits.
    void slowClientDropped() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // An EventStream alone, without a station.
        EventStream stream;
        QTcpSocket fast, slow;
        // slow keeps at most one byte in Qt's buffer and 4 kB in the system's, so it soon takes no
        // more data.
        slow.setReadBufferSize(1);
        slow.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        for (QTcpSocket* client : {&fast, &slow}) {
            client->connectToHost(QHostAddress::LocalHost, server.serverPort());
            QVERIFY(server.waitForNewConnection(5000));
            QTcpSocket* accepted = server.nextPendingConnection();
            // A small send buffer on the server's side fills quickly, so unsent bytes pile up
            // there.
            accepted->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 8192);
            stream.Add(accepted, QByteArray());
        }
        QCOMPARE(stream.Clients(), 2);
        qint64 fastBytes = 0;
        connect(&fast, &QIODevice::readyRead, [&] { fastBytes += fast.readAll().size(); });
        // 16 kB events fill the slow client's buffers within a few broadcasts.
        const QByteArray event = EventStream::Event("current", "1", QByteArray(16 * 1024, 'x'));
        int sent = 0;
        // Broadcasts until one client is dropped, stopping after at most 2001.
        QVERIFY(QTest::qWaitFor(
            [&] {
                stream.Broadcast(event);
                ++sent;
                return stream.Dropped() == 1 || sent > 2000;
            },
            60000));
        // Only the slow client is dropped.
        QCOMPARE(stream.Dropped(), quint64(1));
        QCOMPARE(stream.Clients(), 1);
        // Every event reached the reader that keeps up (after the answer's head).
        QTRY_VERIFY(fastBytes >= qint64(sent) * event.size());
        // fast received every event, at least sent times the event's size, plus under 1 kB for the
        // head.
        QVERIFY(fastBytes < qint64(sent) * event.size() + 1024);
    }

    // Requests that overflow or make no sense: one clear answer, the connection closed at once,
    // and the server goes on. None of these reaches the parser.
    void badRequests_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::newRow("not http") << QByteArray("HELLO THERE\r\n\r\n") << 400;
        QTest::newRow("lower-case method")
            << QByteArray("get / HTTP/1.1\r\nHost: x\r\n\r\n") << 400;
        QTest::newRow("no version") << QByteArray("GET /\r\nHost: x\r\n\r\n") << 400;
        QTest::newRow("HTTP/2 preface") << QByteArray("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") << 400;
        // Eleven bytes that do not form an HTTP line.
        QTest::newRow("binary") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11)
                                << 400;
        QTest::newRow("huge header")
            << QByteArray("GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + QByteArray(200 * 1024, 'a') +
                          "\r\n\r\n")
            << 431;
        // A header just over the limit, by 6 kB, gets 431 like a huge one.
        QTest::newRow("header just over the limit")
            << QByteArray("GET / HTTP/1.1\r\nHost: x\r\nX-Big: " +
                          QByteArray(WebListener::MaxRequestBytes + 6 * 1024, 'a') + "\r\n\r\n")
            << 431;
        // A declared 100000000-byte body, with 300 kB of it sent, gets 413.
        QTest::newRow("huge body")
            << QByteArray("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n" +
                          QByteArray(300 * 1024, 'b'))
            << 413;
        QTest::newRow("header line without a colon")
            << QByteArray("GET / HTTP/1.1\r\nHost: x\r\nNo colon here\r\n\r\n") << 400;
        QTest::newRow("folded header line")
            << QByteArray("GET / HTTP/1.1\r\nHost: x\r\nX-a: b\r\n c: d\r\n\r\n") << 400;
        QTest::newRow("length not a number")
            << QByteArray("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 12a\r\n\r\n") << 400;
        QTest::newRow("unknown transfer encoding")
            << QByteArray("POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n") << 400;
        QTest::newRow("bad chunk size")
            << QByteArray("POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
            << 400;
        // The declared length alone gets 413, with no body sent at all.
        QTest::newRow("declared body too large")
            << QByteArray("POST /api/v1/reset HTTP/1.1\r\nHost: x\r\n"
                          "Content-Length: 1500000000\r\n\r\n")
            << 413;
    }
    void badRequests() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        WebRig rig;
        QVERIFY(rig.Start());
        const Answer answer = Send(rig.Port(), bytes);
        QCOMPARE(answer.status, status);
        // The server closed the connection after the refusal.
        QVERIFY(answer.closed);
        // The body holds no second status line, so the refusal was sent only once.
        QVERIFY2(!answer.body.contains("HTTP/1."), answer.body.left(300)); // answered once
        QVERIFY(Json(answer.body).contains("error"));
        // The server still answers afterwards.
        QCOMPARE(Send(rig.Port(), Get("/api/v1/current")).status, 200);
    }

    // A body sent slowly, in small pieces, is refused once the request passes the limit, long
    // before the connection's time is up; the station answers others meanwhile.
    void dribbledBodyRefused_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("piece");
        const QByteArray post = "POST /api/v1/reset HTTP/1.1\r\nHost: x\r\n";
        // Each 4096-byte piece follows a declared length far over the limit.
        QTest::newRow("declared length")
            << QByteArray(post + "Content-Length: 1500000000\r\n\r\n") << QByteArray(4096, 'b');
        // Chunk size 1000 in hex is 4096, the length of the bytes that follow it.
        QTest::newRow("chunked") << QByteArray(post + "Transfer-Encoding: chunked\r\n\r\n")
                                 << QByteArray("1000\r\n" + QByteArray(4096, 'b') + "\r\n");
    }
    void dribbledBodyRefused() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, piece);
        WebRig rig;
        QVERIFY(rig.Start());
        QTcpSocket dribble;
        dribble.connectToHost(QHostAddress::LocalHost, rig.Port());
        QVERIFY(dribble.waitForConnected(5000));
        dribble.write(head);
        QByteArray received;
        connect(&dribble, &QIODevice::readyRead, [&] { received += dribble.readAll(); });
        qint64 sent = 0;
        QTimer drip;
        // Every millisecond, writes a piece only once the last has left, so the body arrives
        // slowly.
        connect(&drip, &QTimer::timeout, [&] {
            if (dribble.state() == QAbstractSocket::ConnectedState && dribble.bytesToWrite() == 0)
                sent += dribble.write(piece);
        });
        drip.start(1);
        // While the dribble goes on, another client is still answered.
        QCOMPARE(Send(rig.Port(), Get("/api/v1/current")).status, 200);
        QTRY_VERIFY(dribble.state() == QAbstractSocket::UnconnectedState);
        // Refused before four times MaxRequestBytes had been sent.
        QVERIFY2(sent < 4 * WebListener::MaxRequestBytes, QByteArray::number(sent));
        received += dribble.readAll();
        QCOMPARE(Parse(received).status, 413);
        QCOMPARE(Send(rig.Port(), Get("/api/v1/current")).status, 200);
    }

    // A body within the limit sent in many small pieces is the parser's to answer, however long
    // the parser leaves it waiting unread.
    void bodyInPiecesWithinTheLimit() {
        WebRig rig;
        QVERIFY(rig.Start());
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, rig.Port());
        QVERIFY(client.waitForConnected(5000));
        QByteArray received;
        connect(&client, &QIODevice::readyRead, [&] { received += client.readAll(); });
        const int pieces = 40;
        // Each piece is MaxRequestBytes divided by 42, so 40 pieces stay under the limit with room
        // for the head.
        const QByteArray piece(WebListener::MaxRequestBytes / (pieces + 2), 'b');
        client.write("POST /api/v1/current HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                     QByteArray::number(piece.size() * pieces) + "\r\n\r\n");
        for (int i = 0; i < pieces; ++i) {
            client.write(piece);
            QVERIFY(client.waitForBytesWritten(5000));
            // The server (on this thread) takes each piece before the next goes.
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(Parse(received).status != 0);
        // 405 means the request reached the method check on /api/v1/current, so the whole body was
        // taken.
        QCOMPARE(Parse(received).status, 405);
    }

    // HTTP/1.0 closes after the answer unless the client asked to keep the connection; HTTP/1.1
    // keeps it unless the client asked to close. A client reading to the end is not kept waiting.
    void connectionKeptOrClosed_data() {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("connection");
        QTest::addColumn<bool>("kept");
        QTest::newRow("1.0") << QByteArray("HTTP/1.0") << QByteArray() << false;
        QTest::newRow("1.0 keep-alive")
            << QByteArray("HTTP/1.0") << QByteArray("Connection: keep-alive\r\n") << true;
        QTest::newRow("1.1") << QByteArray("HTTP/1.1") << QByteArray() << true;
        QTest::newRow("1.1 close")
            << QByteArray("HTTP/1.1") << QByteArray("Connection: close\r\n") << false;
    }
    void connectionKeptOrClosed() {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, connection);
        QFETCH(bool, kept);
        WebRig rig;
        QVERIFY(rig.Start());
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, rig.Port());
        QVERIFY(client.waitForConnected(5000));
        QByteArray received;
        connect(&client, &QIODevice::readyRead, [&] { received += client.readAll(); });
        const QByteArray request =
            "GET /api/v1/current " + version + "\r\nHost: localhost\r\n" + connection + "\r\n";
        // Complete when the status is 200 and the body reaches Content-Length; a missing header
        // reads as 0.
        const auto complete = [&] {
            const Answer answer = Parse(received);
            return answer.status == 200 &&
                   answer.body.size() >= answer.Header("content-length").toInt();
        };
        client.write(request);
        QTRY_VERIFY(complete());
        // A kept 1.0 answer says keep-alive, a kept 1.1 answer says nothing, and one that closes
        // says close.
        QCOMPARE(Parse(received).Header("connection").toLower(),
                 kept ? (version == "HTTP/1.0" ? QByteArray("keep-alive") : QByteArray())
                      : QByteArray("close"));
        if (!kept) {
            QTRY_VERIFY(client.state() == QAbstractSocket::UnconnectedState);
            return;
        }
        // Kept: a second request on the same connection is answered.
        received.clear();
        // The same request again, on the connection that was kept.
        client.write(request);
        QTRY_VERIFY(complete());
        QCOMPARE(client.state(), QAbstractSocket::ConnectedState);
    }

    // Requests sent back to back on one connection, bodies and all, are answered in order.
    void pipelinedRequests() {
        WebRig rig;
        QVERIFY(rig.Start());
        // Four requests in one write: one plain, one with a 4-byte body, one chunked, and the last
        // asking to close.
        const Answer answers = Send(
            rig.Port(), "GET /api/v1/current HTTP/1.1\r\nHost: x\r\n\r\n"
                        "GET /api/v1/units HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nabcd"
                        "GET /metrics HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                        "\r\n4\r\nabcd\r\n0\r\n\r\n"
                        "GET /api/v1/station HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        // Parse reads only the first status line; the following answers land in its body.
        QCOMPARE(answers.status, 200);
        QVERIFY(answers.closed);
        const QByteArray rest = answers.body;
        // Three more status lines follow in the body.
        QCOMPARE(rest.count("HTTP/1.1 200 OK\r\n"), 3);
        const qsizetype units = rest.indexOf("\"beaufort\"");
        const qsizetype metrics = rest.indexOf("ventaro_build_info");
        const qsizetype station = rest.indexOf("\"uptime_seconds\"");
        // The order is checked by fragments found in only one answer each.
        QVERIFY(units > 0 && metrics > units && station > metrics);
    }

    // A client that pipelines requests without reading the answers is held back: the station
    // stops reading it while answers wait, so its memory stays bounded; every answer still
    // comes, in order, once the client reads.
    void unreadAnswersHoldBackTheClient() {
        WebRig rig;
        QVERIFY(rig.Start());
        QTcpSocket client;
        // Qt stops reading once 4 kB are buffered, so answers back up in the server.
        client.setReadBufferSize(4096); // reads nothing more until asked
        client.connectToHost(QHostAddress::LocalHost, rig.Port());
        QVERIFY(client.waitForConnected(5000));
        const int count = 100000;
        const QByteArray one = "GET /api/v1/units HTTP/1.1\r\nHost: x\r\n\r\n";
        // The peak before the flood, to measure only its growth.
        const qint64 peakBefore = PeakResidentKb();
        client.write(one.repeated(count));
        // Time for a station that read everything to answer everything (about 130 MB).
        (void)QTest::qWaitFor([&] { return client.bytesToWrite() == 0; }, 3000);
        // An unlimited read buffer: the client reads from now on.
        client.setReadBufferSize(0);
        qint64 answers = 0;
        QByteArray tail;
        connect(&client, &QIODevice::readyRead, [&] {
            tail += client.readAll();
            answers += tail.count("HTTP/1.1 200 OK\r\n");
            tail = tail.right(20);
        });
        // Emitting readyRead by hand reads what Qt already holds, for which no new signal would
        // come.
        client.readyRead();
        QTRY_VERIFY_WITH_TIMEOUT(answers >= count, 60000);
        // The peak's growth over the flood; under 48 MB (48 × 1024 kB) shows the server did not
        // hold every answer at once.
        const qint64 grown = PeakResidentKb() - peakBefore;
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer keeps freed memory in quarantine (256 MB), so resident memory says
        // nothing of what the server holds: the bound is checked in the plain build.
        Q_UNUSED(grown)
#else
        QVERIFY2(grown < 48 * 1024, qPrintable(QStringLiteral("%1 kB").arg(grown)));
#endif
    }

    // A changed "WebMaxClients:" applies to the connections the listener takes at once, not
    // only to the streams. A full server makes room for a newcomer by closing the connection
    // that has waited longest without sending a whole request.
    void connectionCapFollowsTheSetting() {
        WebRig rig;
        QVERIFY(rig.Start());
        // The cap is changed after Start and applied, to show a change takes effect on a running
        // server.
        settings::WebMaxClients.Set(qint32(1));
        rig.station->ApplyOutputSettings();
        std::vector<std::unique_ptr<QTcpSocket>> held;
        // Fills the listener to one plus SpareConnections.
        for (int i = 0; i < 1 + WebOutput::SpareConnections; ++i) {
            held.push_back(std::make_unique<QTcpSocket>());
            held.back()->connectToHost(QHostAddress::LocalHost, rig.Port());
            QVERIFY(held.back()->waitForConnected(5000));
        }
        // The one that sent half a request is as idle as the others: it goes first, being oldest.
        held.front()->write("GET /api/v1/current HTTP/1.1\r\nHost: x\r\n");
        // The newcomer is answered after the oldest idle connection is closed.
        const Answer answered = Send(rig.Port(), Get("/api/v1/current"));
        QCOMPARE(answered.status, 200);
        QTRY_COMPARE(held.front()->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(held[1]->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(held.back()->state(), QAbstractSocket::ConnectedState);
        // Full again (the answered one has gone): said once, counted each time.
        held.push_back(std::make_unique<QTcpSocket>());
        // The answered client has left, so one more socket fills the server again.
        held.back()->connectToHost(QHostAddress::LocalHost, rig.Port());
        QVERIFY(held.back()->waitForConnected(5000));
        QCOMPARE(Send(rig.Port(), Get("/api/v1/current")).status, 200);
        // held[1] is now the oldest and is closed.
        QTRY_COMPARE(held[1]->state(), QAbstractSocket::UnconnectedState);
        int said = 0;
        for (const StationMessage& m : rig.messages)
            said += m.text.contains(QLatin1String("The web server is full")) ? 1 : 0;
        // The full message appears once, though the server was full twice.
        QCOMPARE(said, 1);
        // The metrics count at least both closings.
        QVERIFY(Refused(Send(rig.Port(), Get("/metrics")).body) >= 2);
    }

    // One host holding idle connections and streams takes at most its share: the others are
    // still served, and its own oldest idle connections make room for its new ones. (This
    // computer is exempt, as a reverse proxy on it brings every visitor: the test speaks from
    // the computer's network address.)
    void onePeerCannotLockOthersOut() {
        const QHostAddress lan = NetworkAddress();
        if (lan.isNull())
            QSKIP("this computer has no network address besides loopback");
        WebRig rig;
        // Bound to the network address, so the test's connections do not come from this computer's
        // loopback.
        settings::WebBind.Set(lan.toString());
        settings::WebMaxClients.Set(qint32(8));
        QVERIFY(rig.Start());
        // MaxPerPeer over the whole capacity gives how many connections one host may hold.
        const int perPeer = WebListener::MaxPerPeer(8 + WebOutput::SpareConnections);
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        // Three more than the share, so the three oldest are closed.
        for (int i = 0; i < perPeer + 3; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            idle.back()->connectToHost(lan, rig.Port());
            QVERIFY(idle.back()->waitForConnected(5000));
            QTest::qWait(1); // let the server take them in order
        }
        // The three oldest are closed; every later one stays.
        for (int i = 0; i < 3; ++i)
            QTRY_COMPARE(idle[size_t(i)]->state(), QAbstractSocket::UnconnectedState);
        for (size_t i = 3; i < idle.size(); ++i)
            QCOMPARE(idle[i]->state(), QAbstractSocket::ConnectedState);
        // Its own oldest idle one makes room for its request.
        QCOMPARE(SendTo(lan, rig.Port(), Get("/api/v1/current")).status, 200);
        // idle[3], now the oldest, makes room for the request.
        QTRY_COMPARE(idle[3]->state(), QAbstractSocket::UnconnectedState);
        // Four closed so far: three plus one.
        QCOMPARE(Refused(SendTo(lan, rig.Port(), Get("/metrics")).body), 4);

        // Streams: a quarter of them (at least four) per host.
        const int streams = WebOutput::MaxStreamsPerPeer(8);
        // The idle connections go, so only streams count from here.
        idle.clear();
        std::vector<std::unique_ptr<StreamClient>> open;
        for (int i = 0; i < streams; ++i) {
            open.push_back(std::make_unique<StreamClient>());
            QVERIFY(open.back()->Open(rig.Port(), "/api/v1/events", {}, lan));
            QCOMPARE(Parse(open.back()->received).status, 200);
        }
        // One stream over the host's share is refused with 503.
        const Answer refused = SendTo(lan, rig.Port(), Get("/api/v1/events"));
        QCOMPARE(refused.status, 503);
        QVERIFY(!refused.Header("retry-after").isEmpty());
        QVERIFY(rig.Said(QStringLiteral("The web server is full")));
        QVERIFY(Refused(SendTo(lan, rig.Port(), Get("/metrics")).body) > 4);
    }

    // Details a client or a proxy relies on.
    void protocolDetails() {
        WebRig rig;
        QVERIFY(rig.Start());
        QVERIFY(rig.Line(1000, 500));
        const Answer forbidden =
            Send(rig.Port(), "POST /api/v1/reset HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
        // No token is set, so reset is refused with the reason phrase Forbidden.
        QCOMPARE(forbidden.statusLine, QByteArray("HTTP/1.1 403 Forbidden"));
        // Two lengths, even equal ones, leave the body's end to whoever reads which.
        for (const QByteArray& lengths :
             {QByteArray("Content-Length: 0\r\nContent-Length: 5\r\n"),
              QByteArray("Content-Length: 0\r\ncontent-length: 0\r\n")}) {
            // Both pairs, differing values and equal ones in another case, get 400 and a closed
            // connection.
            const Answer twice =
                Send(rig.Port(), "GET /api/v1/current HTTP/1.1\r\nHost: x\r\n" + lengths + "\r\n");
            QCOMPARE(twice.status, 400);
            QVERIFY(twice.closed);
        }
        // The live stream may be read from another origin, as the JSON may.
        StreamClient stream;
        // The stream's head allows any origin.
        QVERIFY(stream.Open(rig.Port()));
        QCOMPARE(Parse(stream.received).Header("access-control-allow-origin"), QByteArray("*"));
    }

    // Every time the API writes is UTC written with "Z": the reading, the history as JSON and
    // CSV, and the seconds replayed to a stream.
    void timesEndInZ() {
        WebRig rig;
        QVERIFY(rig.Start());
        QVERIFY(rig.Line(1000, 500));
        StreamClient first;
        QVERIFY(first.Open(rig.Port()));
        QVERIFY(first.WaitFor("event: current"));
        const int idAt = first.received.indexOf("id: ") + 4;
        const QByteArray id = first.received.mid(idAt, first.received.indexOf('\n', idAt) - idAt);
        // abort drops the first stream, so the next one resumes from its id.
        first.socket.abort();
        const qint64 start = QDateTime::currentSecsSinceEpoch();
        QVERIFY(QTest::qWaitFor(
            [&] {
                rig.Line(800, 600);
                return QDateTime::currentSecsSinceEpoch() >= start + 2;
            },
            10000));
        rig.station->Output<HistoryOutput>()->Recorder()->FlushNow();
        // UTC to the second, ending in Z.
        const QRegularExpression utc(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));
        QStringList times;
        times << Json(Send(rig.Port(), Get("/api/v1/current")).body).value("time").toString();
        QJsonArray points;
        QTRY_VERIFY(!(points = Json(Send(rig.Port(), Get("/api/v1/history?from=-10m&step=1")).body)
                                   .value("points")
                                   .toArray())
                         .isEmpty());
        times << points.first().toObject().value("t").toString();
        const QList<QByteArray> csv =
            Send(rig.Port(), Get("/api/v1/history?from=-10m&step=1&format=csv")).body.split('\n');
        QVERIFY(csv.size() > 1);
        // The first CSV data row's time is the text before its first comma.
        times << QString::fromLatin1(csv[1].left(csv[1].indexOf(',')));
        StreamClient again;
        QVERIFY(again.Open(rig.Port(), "/api/v1/events", "Last-Event-ID: " + id + "\r\n"));
        QVERIFY(again.WaitFor("event: seconds\ndata: ["));
        times << QJsonDocument::fromJson(again.LastData("seconds"))
                     .array()
                     .first()
                     .toObject()
                     .value("t")
                     .toString();
        // Each of the four times must match.
        for (const QString& time : times)
            QVERIFY2(utc.match(time).hasMatch(), qPrintable(time));
    }

    // A header line every 500 ms never completes the request; the connection is closed within
    // IdleMs plus 5 s though it keeps sending.
    void dribblingClientClosed() {
        WebRig rig;
        QVERIFY(rig.Start());
        QTcpSocket dribble;
        dribble.connectToHost(QHostAddress::LocalHost, rig.Port());
        QVERIFY(dribble.waitForConnected(5000));
        dribble.write("GET / HTTP/1.1\r\nHost: x\r\n");
        QTimer drip;
        connect(&drip, &QTimer::timeout, [&] { dribble.write("X-a: b\r\n"); });
        drip.start(500);
        QTRY_VERIFY_WITH_TIMEOUT(dribble.state() == QAbstractSocket::UnconnectedState,
                                 WebListener::IdleMs + 5000);
        QCOMPARE(Send(rig.Port(), Get("/api/v1/current")).status, 200);
    }

    void metricsFollowPrometheusNames() {
        WebRig rig;
        QVERIFY(rig.Start());
        for (int i = 0; i < 4; ++i)
            QVERIFY(rig.Line(1000, 500));
        // Four lines were fed, so four are counted as accepted and none as bad checksums.
        const QByteArray text = Send(rig.Port(), Get("/metrics")).body;
        for (const char* name :
             {"ventaro_wind_speed_meters_per_second{window=\"2m\"} ",
              "ventaro_wind_speed_meters_per_second{window=\"10m\"} ",
              "ventaro_wind_direction_degrees{window=\"reading\"} ",
              "ventaro_board_lines_total{result=\"accepted\"} 4",
              "ventaro_board_lines_total{result=\"checksum\"} 0",
              "ventaro_last_reading_timestamp_seconds ", "ventaro_output_up{output=\"web\"} 1",
              "# TYPE ventaro_board_lines_total counter", "ventaro_build_info{version=\""})
            QVERIFY2(text.contains(name), name);
        // Every sample line is "name{labels} value", under its own family's TYPE line: a family's
        // samples are not split by another family's header.
        QByteArray family;
        // family follows the latest TYPE line; every sample must belong to it.
        for (const QByteArray& line : text.split('\n')) {
            if (line.startsWith("# TYPE "))
                family = line.mid(7, line.indexOf(' ', 7) - 7);
            if (!line.isEmpty() && !line.startsWith('#')) {
                // One space only, or a space after a quoted label value.
                QVERIFY2(line.count(' ') == 1 || line.contains("\" "), line);
                // A sample's name is the text before its labels, or before the space when it has
                // none.
                const QByteArray name = line.left(line.indexOf(line.contains('{') ? '{' : ' '));
                QVERIFY2(name == family, line);
                // Written in full, without exponents or float noise.
                const QByteArray value = line.mid(line.lastIndexOf(' ') + 1);
                // No leading zeros, no trailing zero decimals and no exponent; -0 is rejected
                // separately.
                static const QRegularExpression plain(
                    QStringLiteral("^-?(0|[1-9]\\d*)(\\.\\d*[1-9])?$"));
                QVERIFY2(plain.match(QString::fromLatin1(value)).hasMatch() && value != "-0", line);
            }
        }
        // The last line's time to the millisecond.
        const int at = text.indexOf("\nventaro_last_reading_timestamp_seconds ") + 1;
        const QByteArray stamp = text.mid(at, text.indexOf('\n', at) - at).split(' ').last();
        // The stamp, in seconds with decimals, times 1000 and rounded, equals the last line's time
        // in milliseconds.
        QCOMPARE(qRound64(stamp.toDouble() * 1000),
                 rig.station->LastLineTime().toMSecsSinceEpoch());
    }

    // Each network the station uploads to, as the page and a scraper see it after one upload to
    // a local server answering as the network does.
    void networksInStationAndMetrics_data() {
        // Status 0 makes the server refuse connections, so nobody answers.
        QTest::addColumn<int>("status"); // 0: nobody listens
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("text"); // its start
        QTest::addColumn<bool>("ok");
        QTest::newRow("taken") << 200 << QByteArray() << "ok"
                               << "sent " << true;
        QTest::newRow("bad password") << 401 << QByteArray("Unauthorized") << "refused"
                                      << "refused: bad password" << false;
        QTest::newRow("too soon") << 429 << QByteArray("Measurement sent too soon") << "too_soon"
                                  << "too soon, retry " << false;
        QTest::newRow("server error") << 503 << QByteArray("busy") << "error"
                                      << "server error 503, retry " << false;
        QTest::newRow("nobody listening") << 0 << QByteArray() << "no_answer"
                                          << "no answer" << false;
        // The password echoed in the answer must show as asterisks.
        QTest::newRow("refusal echoing the password")
            << 400 << QByteArray("Invalid PASSWORD=") + WindySecret + " for station f1a2b3"
            << "refused"
            << "refused: Invalid PASSWORD=******** for station" << false;
    }
    void networksInStationAndMetrics() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, state);
        QFETCH(QString, text);
        QFETCH(bool, ok);
        LocalHttpServer windy;
        LocalHttpServer::Reply reply;
        reply.status = status;
        reply.body = body;
        windy.SetDefaultReply(reply);
        if (status == 0)
            windy.Refuse();
        WebRig rig;
        // The rig installs no upload defaults itself, so the test does before setting Windy.
        SettingsCatalogue::InstallUploadDefaults();
        settings::WindyEnabled.Set(true);
        settings::WindyStation.Set(QStringLiteral("f1a2b3"));
        settings::WindyPassword.Set(QString::fromLatin1(WindySecret));
        settings::WindyUrl.Set(windy.Url(QStringLiteral("/api/v2/observation/update")));
        QVERIFY(rig.Start());
        for (int i = 0; i < 3; ++i)
            QVERIFY(rig.Line(1000, 500));
        // Flushes the recorder, so the upload has seconds to send.
        rig.station->Output<HistoryOutput>()->Recorder()->FlushNow();
        QVERIFY(SendOnceByHand(*rig.station, QStringLiteral("windy")));

        const QByteArray stationBody = Send(rig.Port(), Get("/api/v1/station")).body;
        const QJsonArray networks = Json(stationBody).value("networks").toArray();
        QCOMPARE(networks.size(), 1); // only the networks that are on
        const QJsonObject network = networks.first().toObject();
        QCOMPARE(network.value("key").toString(), QStringLiteral("windy"));
        QCOMPARE(network.value("name").toString(), QStringLiteral("Windy"));
        QCOMPARE(network.value("state").toString(), state);
        QVERIFY2(network.value("text").toString().startsWith(text),
                 qPrintable(network.value("text").toString()));
        QCOMPARE(network.value("ok").toBool(), ok);
        // One failure for any answer that was not ok.
        QCOMPARE(network.value("failures").toInt(), ok ? 0 : 1);
        QCOMPARE(network.value("last_success").isString(), ok);

        const QByteArray metrics = Send(rig.Port(), Get("/metrics")).body;
        // Every result label is present, with 1 only for the state reached.
        for (const char* result : {"ok", "refused", "too_soon", "no_answer", "error"}) {
            const QByteArray line = "ventaro_upload_attempts_total{network=\"windy\",result=\"" +
                                    QByteArray(result) + "\"} " +
                                    (state == QLatin1String(result) ? "1" : "0") + "\n";
            QVERIFY2(metrics.contains(line), line);
        }
        QVERIFY(metrics.contains("# TYPE ventaro_upload_attempts_total counter\n"));
        QCOMPARE(
            metrics.contains("ventaro_upload_last_success_timestamp_seconds{network=\"windy\"} "),
            ok);
        // Windguru is off, so it has no series.
        QVERIFY(!metrics.contains("network=\"windguru\""));

        // The password went to the network only: not to the page, the metrics or the journal.
        QCOMPARE(windy.Requests().size(), status == 0 ? 0 : 1);
        // The Windy password must appear in neither the station answer nor the metrics.
        QVERIFY(!stationBody.contains(WindySecret));
        QVERIFY(!metrics.contains(WindySecret));
        for (const StationMessage& m : rig.messages)
            QVERIFY2(!m.text.contains(QLatin1String(WindySecret)), qPrintable(m.text));
    }

    // A disabled web output makes Start false, says nothing, and gives no address.
    void offStaysOff() {
        WebRig rig;
        settings::WebEnabled.Set(false);
        QVERIFY(!rig.Start());
        QVERIFY(rig.messages.isEmpty());
        QVERIFY(rig.Web()->Addresses().isEmpty());
    }
};

// Runs the tests without a GUI application but with the event loop the sockets need.
QTEST_GUILESS_MAIN(TestWeb)
#include "tst_web.moc"
