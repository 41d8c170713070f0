// SPDX-License-Identifier: GPL-3.0-or-later
// The uploads as they run: real requests to local servers that answer as the networks do, the
// wind read from a real history file, a clock the test sets. Checks each request exactly, the
// words of each answer, back-off, the limits, the backlog after an outage and silence while the
// board is not measuring.
#include "AprsServer.h"
#include "LocalHttpServer.h"
#include "ServerForm.h"
#include "TlsServer.h"

#include "history/HistoryStore.h"
#include "uploads/UploadScheduler.h"
#include "uploads/WindguruUpload.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A whole minute (divisible by 60), so a request sent half a second later still carries the
// timestamp Start and the dateutc text ending in :00.
constexpr qint64 Start = 1797171240; // 2026-12-13 14:14:00 UTC
// Metres per second in one knot. The 10 * Knot of init is about 5.14 m/s, which the networks print
// as 5.1 m/s, 10.0 kn or 11.5 mph.
constexpr double Knot = 1.0 / 1.943844;

// The request's fields as the server's form decoder reads them.
ServerForm Query(const LocalHttpServer::Request& r) {
    // Built from the whole target, path and '?' included. Only the named fields are read back, so
    // the path never matters here.
    return ServerForm(r.target);
}

} // namespace

// Each test starts from init: a fresh history file and a scheduler whose clock is pNowMs. Nothing
// moves in time unless a test assigns pNowMs, so every due time and timestamp can be checked to
// the millisecond.
class TstUploadScheduler : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> pDir;
    // The history file inside the temporary directory. Wind writes to it and the scheduler reads
    // it, so wind a test writes later is seen by the next upload.
    QString pPath;
    // Milliseconds since the epoch; the only clock the scheduler reads, through the lambda given
    // in init.
    qint64 pNowMs = 0;
    // Reset in cleanup before pDir, so the scheduler goes before the directory holding its history
    // file.
    std::unique_ptr<UploadScheduler> pSched;

    // Steady wind for the seconds [from, to] into the history file.
    void Wind(qint64 from, qint64 to, double mps, std::optional<int> dirDeg = 270) {
        // Opens the store afresh on each call and writes one WindSecond per second, both ends
        // included: init's range Start - 1800 to Start + 600 gives 2401 seconds. A failed QVERIFY
        // here returns only from Wind, but the test is already marked failed.
        HistoryStore store;
        QVERIFY(store.Open(pPath, true, false).Ok());
        HistoryBatch batch;
        for (qint64 t = from; t <= to; ++t) {
            WindSecond s;
            s.t = t;
            s.Add(mps, dirDeg);
            batch.seconds.append(s);
        }
        QVERIFY(store.Write(batch).Ok());
    }
    // Fixed id and password: other tests search every answer and preview for "pa55" to prove it is
    // masked. The position feeds the CWOP packet: 52.5123° is 52° 30.74', and -1.5° is 1° 30.00'
    // west.
    UploadSettings Account(const QString& url) {
        UploadSettings s;
        s.enabled = true;
        s.station = "CW1234";
        s.password = "pa55";
        s.url = url;
        s.latitude = 52.5123;
        s.longitude = -1.5;
        s.havePosition = true;
        return s;
    }
    // Moves the clock to when network i is due and lets it send.
    void RunDue(int i) {
        // The max keeps the clock from running backwards when the network is already overdue; Tick
        // then sends whatever is due at that moment.
        const qint64 due = pSched->NextDue(i);
        QVERIFY(due > 0);
        pNowMs = std::max(pNowMs, due);
        pSched->Tick();
    }

private slots:
    // The history path and measuring are set before any test configures a network. The 500 ms
    // transfer timeout makes "silence" and the 3000 ms "too slow" row end quickly, while the 200
    // ms "slow success" still fits.
    void init() {
        pDir = std::make_unique<QTemporaryDir>();
        pPath = pDir->filePath("history.sqlite");
        pNowMs = Start * 1000;
        // Ten minutes of wind past Start leave seconds for uploads that run a little after Start.
        Wind(Start - 1800, Start + 600, 10 * Knot);
        pSched = std::make_unique<UploadScheduler>([this] { return pNowMs; });
        pSched->transferTimeoutMs = 500;
        pSched->SetHistoryPath(pPath);
        pSched->SetMeasuring(true);
    }
    // Scheduler first, then the directory, in reverse of how init builds them.
    void cleanup() {
        pSched.reset();
        pDir.reset();
    }

    void eachRequestExactly_data();
    void eachRequestExactly();
    void answersInWords_data();
    void answersInWords();
    void journalHearsChangesOnly();
    void backOffDoubles();
    void cwopOverAprsIs();
    void cwopSilentServer();
    void cwopNeverOnTheMarks();
    void nothingWhileNotMeasuring();
    void windguruCatchesUpOldestFirst();
    void windguruBacklogStaysWithinTwoHours();
    void othersSkipToNow();
    void sendNowKeepsTheLimit();
    void previewMasksThePassword();
    void httpsWithTheNetworksCertificate();
    void idsAndPasswordsArriveAsTyped_data();
    void idsAndPasswordsArriveAsTyped();
    void eachUploadCoversTheSecondsSinceTheLast();
    void answersThatAreNotAnswers_data();
    void answersThatAreNotAnswers();
    void tricklingServerMeetsTheDeadline();
};

// One row per HTTP network, with the same 10 kn wind in each network's unit: m/s for windy, knots
// for windguru, mph for the others. Windy carries no password in the query; it goes in the
// Authorization header instead.
void TstUploadScheduler::eachRequestExactly_data() {
    QTest::addColumn<QString>("network");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("fields"); // name=value, in order
    QTest::addColumn<QByteArray>("authorization");
    // Whole seconds, although the send happens at Start plus 500 ms: the timestamp is cut to the
    // second.
    const QString ts = QString::number(Start);
    QTest::newRow("windy") << "windy"
                           << "/api/v2/observation/update"
                           << QStringList{"id=CW1234", "ts=" + ts, "wind=5.1", "gust=5.1",
                                          "winddir=270"}
                           << QByteArray("Bearer pa55");
    QTest::newRow("windguru") << "windguru"
                              << "/upload/api.php"
                              << QStringList{"uid=CW1234",    "salt=abc",          "unixtime=" + ts,
                                             "interval=60",   "wind_avg=10.0",     "wind_max=10.0",
                                             "wind_min=10.0", "wind_direction=270"}
                              << QByteArray();
    QTest::newRow("wu") << "wu"
                        << "/weatherstation/updateweatherstation.php"
                        << QStringList{"action=updateraw",      "ID=CW1234",
                                       "PASSWORD=pa55",         "dateutc=2026-12-13 14:14:00",
                                       "winddir=270",           "windspeedmph=11.5",
                                       "windgustmph=11.5",      "windgustdir=270",
                                       "windspdmph_avg2m=11.5", "winddir_avg2m=270",
                                       "windgustmph_10m=11.5",  "windgustdir_10m=270"}
                        << QByteArray();
    QTest::newRow("pws") << "pws"
                         << "/api/v1/submitwx"
                         << QStringList{"action=updateraw", "ID=CW1234", "PASSWORD=pa55",
                                        "dateutc=2026-12-13 14:14:00", "windspeedmph=11.5"}
                         << QByteArray();
    QTest::newRow("wow") << "wow"
                         << "/automaticreading" << QStringList{"siteid=CW1234",
                                                               "siteAuthenticationKey=pa55",
                                                               "dateutc=2026-12-13 14:14:00",
                                                               "winddir=270",
                                                               "windspeedmph=11.5",
                                                               "windgustmph=11.5",
                                                               "windgustdir=270"}
                         << QByteArray();
}

// Each field is compared on its own, so extra fields in the request do not fail a row.
void TstUploadScheduler::eachRequestExactly() {
    QFETCH(QString, network);
    QFETCH(QString, path);
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, authorization);
    LocalHttpServer server;
    LocalHttpServer::Reply ok;
    // Windguru answers "OK", the others "success".
    ok.body = network == "windguru" ? "OK" : "success";
    server.SetDefaultReply(ok);
    // The salt is fixed so the hash checked below can be worked out here.
    const int i = pSched->IndexOf(network);
    if (network == "windguru")
        static_cast<WindguruUpload&>(pSched->Network(i)).nextSalt = "abc";
    pSched->SendNow(i); // not configured yet: answers without sending
    pSched->Configure(i, Account(server.Url(path)));
    // Half a second past Start, inside the wind written by init.
    pNowMs = Start * 1000 + 500;
    QSignalSpy finished(pSched.get(), &UploadScheduler::sendFinished);
    pSched->SendNow(i);
    QTRY_COMPARE(server.Requests().size(), 1);
    const auto& req = server.Requests().first();
    QCOMPARE(req.method, "GET");
    QVERIFY(req.target.startsWith(path.toLatin1() + "?"));
    const ServerForm q = Query(req);
    for (const QString& f : fields) {
        const QString name = f.section('=', 0, 0);
        // Compared as name=value, so a missing field fails showing "name=" beside the expected
        // text.
        QCOMPARE(name + "=" + q.Value(name), f);
    }
    // MD5 of salt, id and password joined in that order: "abc" + "CW1234" + "pa55".
    if (network == "windguru")
        QCOMPARE(q.Value("hash"),
                 QCryptographicHash::hash("abcCW1234pa55", QCryptographicHash::Md5).toHex());
    // Every network but windguru names the software.
    QVERIFY(q.Value("softwaretype").startsWith("Ventaro-") || network == "windguru");
    QCOMPARE(req.Header("Authorization"), authorization);
    QTRY_COMPARE(finished.size(), 1);
    // The second argument of sendFinished holds the words the user sees.
    QVERIFY(finished.first().at(1).toString().startsWith("sent "));
    QCOMPARE(pSched->Health(i).successes, quint64(1));
}

// Each row gives what the server does and what the scheduler must make of it: the start of its
// state text, the least wait before the next try, and which of the five attempt counters goes up.
void TstUploadScheduler::answersInWords_data() {
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("words");   // the start of the words
    QTest::addColumn<int>("retryAfterS"); // at least
    QTest::addColumn<QString>("result");  // the state word, and the result the attempt counts as
    // A plain success waits at least the regular 60 s.
    QTest::newRow("success") << "wu" << 200 << QByteArray("success") << true << 0 << "sent " << 60
                             << "ok";
    QTest::newRow("slow success") << "wu" << 200 << QByteArray("success") << true << 200 << "sent "
                                  << 60 << "ok";
    // A refused password holds off at least an hour, so a wrong key is not retried every minute.
    QTest::newRow("401 bad key") << "pws" << 401 << QByteArray("{}") << true << 0
                                 << "refused: bad password" << 3600 << "refused";
    QTest::newRow("403 bad key") << "wow" << 403 << QByteArray() << true << 0
                                 << "refused: bad password" << 3600 << "refused";
    // Too-soon answers wait at least 900 s for wow but 300 s for windy.
    QTest::newRow("429 too soon") << "wow" << 429 << QByteArray() << true << 0 << "too soon, retry "
                                  << 900 << "too_soon";
    QTest::newRow("Windy too soon") << "windy" << 429 << QByteArray("Measurement sent too soon")
                                    << true << 0 << "too soon, retry " << 300 << "too_soon";
    QTest::newRow("500") << "windguru" << 500 << QByteArray("oops") << true << 0
                         << "server error 500, retry " << 60 << "error";
    // With answer false the server never replies, so the 500 ms transfer timeout of init ends the
    // attempt.
    QTest::newRow("silence") << "windguru" << 200 << QByteArray() << false << 0 << "no answer" << 60
                             << "no_answer";
    // A 3000 ms delay is beyond the 500 ms transfer timeout, so even a good body counts as no
    // answer.
    QTest::newRow("too slow") << "wu" << 200 << QByteArray("success") << true << 3000 << "no answer"
                              << 60 << "no_answer";
    QTest::newRow("refused in words") << "windy" << 400 << QByteArray("Unknown station") << true
                                      << 0 << "refused: Unknown station" << 3600 << "refused";
    // Every copy of the password in the echoed body becomes eight asterisks; a four-letter
    // password still shows as eight, so the mask does not reveal its length.
    QTest::newRow("refusal echoing the password")
        << "windy" << 400 << QByteArray("Bad request ?id=CW1234&PASSWORD=pa55 (pa55)") << true << 0
        << "refused: Bad request ?id=CW1234&PASSWORD=******** (********)" << 3600 << "refused";
}

// Sends on the schedule through RunDue, not through SendNow.
void TstUploadScheduler::answersInWords() {
    QFETCH(QString, network);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, answer);
    QFETCH(int, delayMs);
    QFETCH(QString, words);
    QFETCH(int, retryAfterS);
    QFETCH(QString, result);
    LocalHttpServer server;
    LocalHttpServer::Reply reply;
    reply.status = status;
    reply.body = body;
    reply.answer = answer;
    reply.delayMs = delayMs;
    server.SetDefaultReply(reply);
    const int i = pSched->IndexOf(network);
    pSched->Configure(i, Account(server.Url("/u")));
    // The state before any attempt has been made.
    QCOMPARE(pSched->Health(i).state, QString("starting"));
    RunDue(i);
    const qint64 sentAt = pNowMs;
    QTRY_VERIFY2(pSched->Health(i).state.startsWith(words), qPrintable(pSched->Health(i).state));
    QCOMPARE(server.Requests().size(), 1);
    // A lower bound only: jitter may push the next try later.
    QVERIFY(pSched->NextDue(i) >= sentAt + retryAfterS * 1000LL);
    QCOMPARE(pSched->Health(i).ok, words.startsWith("sent"));
    // The same as a part of the uploads: one word, and the attempt counted by its result.
    const OutputPart part = pSched->Part(i);
    // The five counters are ok, refused, too_soon, error and no_answer, the result words the rows
    // use; exactly the one matching this row counts one attempt.
    QCOMPARE(part.word, result);
    QCOMPARE(part.state, pSched->Health(i).state);
    QCOMPARE(part.attempts.size(), 5);
    for (const auto& [counted, n] : part.attempts)
        QCOMPARE(n, quint64(counted == result ? 1 : 0));
    QVERIFY(!part.state.contains("pa55"));
}

// stateChanged reaches the journal only when an upload flips between good and bad. The move from
// "starting" to a first success, and repeated successes or failures, stay silent.
void TstUploadScheduler::journalHearsChangesOnly() {
    LocalHttpServer server;
    LocalHttpServer::Reply ok;
    ok.body = "OK";
    server.SetDefaultReply(ok);
    const int i = pSched->IndexOf("windguru");
    pSched->Configure(i, Account(server.Url("/u")));
    QSignalSpy changes(pSched.get(), &UploadScheduler::stateChanged);
    // Before each next RunDue, waits until the reply is handled: the state is set and the next due
    // lies in the future.
    for (int n = 1; n <= 3; ++n) { // three good uploads: nothing for the journal
        RunDue(i);
        QTRY_COMPARE(server.Requests().size(), n);
        QTRY_VERIFY(!pSched->Health(i).state.isEmpty() && pSched->NextDue(i) > pNowMs);
    }
    QCOMPARE(changes.size(), 0);
    // Two failures in a row give one journal entry, not two.
    server.Fail(LocalHttpServer::Failure::Status500);
    for (int n = 4; n <= 5; ++n) {
        RunDue(i);
        QTRY_COMPARE(server.Requests().size(), n);
        QTRY_VERIFY(pSched->Health(i).state.startsWith("server error"));
    }
    QCOMPARE(changes.size(), 1);
    // Argument 1 is the text prefixed with the network's name; argument 2 is whether it is good.
    QVERIFY(changes.first().at(1).toString().startsWith("Windguru: server error 500"));
    QCOMPARE(changes.first().at(2).toBool(), false);
    server.SetDefaultReply(ok);
    RunDue(i);
    QTRY_COMPARE(changes.size(), 2);
    QVERIFY(changes.last().at(1).toString().startsWith("Windguru: sent "));
    QCOMPARE(changes.last().at(2).toBool(), true);
}

// Nine failures in a row. Each wait is at least 60 s doubled per failure, capped at an hour, and
// jitter stays within 10%. For example, failure 1 waits at least 60 s, failure 4 at least 480 s,
// and failure 7 at least min(3840, 3600) = 3600 s.
void TstUploadScheduler::backOffDoubles() {
    LocalHttpServer server;
    server.Fail(LocalHttpServer::Failure::Status500);
    const int i = pSched->IndexOf("windguru");
    pSched->Configure(i, Account(server.Url("/u")));
    qint64 previousWait = 0;
    for (int n = 1; n <= 9; ++n) {
        RunDue(i);
        const qint64 at = pNowMs;
        QTRY_COMPARE(server.Requests().size(), n);
        QTRY_VERIFY(!pSched->Health(i).ok && pSched->NextDue(i) > at);
        const qint64 wait = pSched->NextDue(i) - at;
        QVERIFY2(wait >= std::min<qint64>(60000LL << (n - 1), 3600000),
                 qPrintable(QString::number(wait)));
        // The cap of 3600 s plus 10% jitter, with 1 ms for rounding.
        QVERIFY(wait <= 3600000 * 11 / 10 + 1);
        // Jitter may make a wait up to 10% shorter than the one before, never more.
        QVERIFY(wait >= previousWait * 9 / 10);
        previousWait = wait;
        // Fresh wind from 600 s before to 4000 s after the clock, past the longest wait of 3960 s,
        // so every attempt still has readings to send.
        Wind(pNowMs / 1000 - 600, pNowMs / 1000 + 4000, 5.0);
    }
    QCOMPARE(pSched->Health(i).failures, quint64(9));
}

void TstUploadScheduler::cwopOverAprsIs() {
    AprsServer aprs;
    const int i = pSched->IndexOf("cwop");
    pSched->Configure(i, Account(aprs.HostPort()));
    pNowMs = Start * 1000 + 500;
    QSignalSpy finished(pSched.get(), &UploadScheduler::sendFinished);
    pSched->SendNow(i);
    QTRY_COMPARE(aprs.packets.size(), 1);
    QVERIFY(aprs.logins.first().startsWith("user CW1234 pass -1 vers Ventaro "));
    QCOMPARE(aprs.packets.first(),
             "CW1234>APRS,TCPIP*:/131414z5230.74N/00130.00W_270/012g012t...\r\n");
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(finished.first().at(1).toString().startsWith("sent "));
}

// With aprs.silent set, the attempt ends as "no answer" and no packet ever reaches the server.
void TstUploadScheduler::cwopSilentServer() {
    AprsServer aprs;
    aprs.silent = true;
    const int i = pSched->IndexOf("cwop");
    pSched->Configure(i, Account(aprs.HostPort()));
    RunDue(i);
    QTRY_COMPARE(pSched->Health(i).state, QString("no answer"));
    QVERIFY(aprs.packets.isEmpty());
}

// 200 starting clocks, 7919 ms apart, so the seconds and minutes at which scheduling starts vary
// widely. Each change of interval schedules afresh, and no due time may fall on a five-minute mark
// or within 5 s of a whole minute.
void TstUploadScheduler::cwopNeverOnTheMarks() {
    AprsServer aprs;
    const int i = pSched->IndexOf("cwop");
    for (int n = 0; n < 200; ++n) {
        pNowMs = Start * 1000 + n * 7919LL;
        UploadSettings s = Account(aprs.HostPort());
        s.interval = 300 + n; // a change: scheduled afresh
        pSched->Configure(i, s);
        const QDateTime due = QDateTime::fromMSecsSinceEpoch(pSched->NextDue(i), Qt::UTC);
        QVERIFY2(due.time().minute() % 5 != 0, qPrintable(due.toString()));
        QVERIFY2(due.time().second() >= 5 && due.time().second() <= 55, qPrintable(due.toString()));
    }
}

// While the board is not measuring, neither the schedule nor SendNow sends.
void TstUploadScheduler::nothingWhileNotMeasuring() {
    LocalHttpServer server;
    const int i = pSched->IndexOf("wu");
    pSched->Configure(i, Account(server.Url("/u")));
    pSched->SetMeasuring(false); // the board is lost or silent
    // The state changes at once, without waiting for a Tick.
    QCOMPARE(pSched->Health(i).state, QString("waiting for the board"));
    pNowMs += 3600 * 1000;
    pSched->Tick();
    QSignalSpy finished(pSched.get(), &UploadScheduler::sendFinished);
    pSched->SendNow(i);
    // Read without waiting: SendNow emits sendFinished before it returns when it refuses to send.
    QCOMPARE(finished.first().at(1).toString(), QString("not sent: the board is not measuring"));
    // Lets any stray request reach the server before counting.
    QTest::qWait(100); // nothing may arrive
    QCOMPARE(server.Requests().size(), 0);
    // Measuring again, with no readings since: nothing is sent either (no calm zeros).
    pSched->SetMeasuring(true);
    // The clock is an hour past Start, but the history ends at Start + 600, so there are no
    // seconds since the last upload and nothing is sent in place of them.
    pSched->Tick();
    QCOMPARE(pSched->Health(i).state, QString("no wind to send"));
    QCOMPARE(server.Requests().size(), 0);
}

// After an outage, windguru sends every missed minute, oldest first. Minutes with no wind are
// skipped.
void TstUploadScheduler::windguruCatchesUpOldestFirst() {
    LocalHttpServer server;
    LocalHttpServer::Reply ok;
    ok.body = "OK";
    server.SetDefaultReply(ok);
    const int i = pSched->IndexOf("windguru");
    pSched->Configure(i, Account(server.Url("/u")));
    RunDue(i);
    QTRY_COMPARE(server.Requests().size(), 1);
    QTRY_VERIFY(pSched->Health(i).ok && pSched->LastSent(i) > 0);
    const qint64 first = pSched->LastSent(i);
    // 30 minutes without internet, with a 10-minute gap in the wind inside it.
    server.Refuse();
    // Writes seconds first+1 to first+600 and first+1201 to first+1800, leaving minutes 11 to 20
    // empty.
    HistoryStore store;
    QVERIFY(store.Open(pPath, true, false).Ok());
    HistoryBatch batch;
    for (qint64 t = first + 1; t <= first + 1800; ++t)
        if (t <= first + 600 || t > first + 1200) {
            WindSecond s;
            s.t = t;
            s.Add(5.0, 90);
            batch.seconds.append(s);
        }
    QVERIFY(store.Write(batch).Ok());
    LocalHttpServer back;
    back.SetDefaultReply(ok);
    // 1.5 s past the last written second, so the last minute is complete.
    pNowMs = (first + 1800) * 1000 + 1500;
    pSched->Configure(i, Account(back.Url("/u"))); // the address changed: starts afresh
    // lastSent is kept across the change: the backlog goes to the new address.
    QList<qint64> times;
    // Capped at 40 rounds so a backlog that never reaches the end fails instead of looping
    // forever.
    for (int n = 0; n < 40 && (times.isEmpty() || times.last() < first + 1800); ++n) {
        RunDue(i);
        QTRY_COMPARE(back.Requests().size(), n + 1);
        times.append(Query(back.Requests().last()).Value("unixtime").toLongLong());
        QTRY_VERIFY(pSched->NextDue(i) > pNowMs);
    }
    // Expected minutes are first+60, +120 … +600, then first+1260 … +1800.
    QCOMPARE(times.first(), first + 60);
    for (int n = 1; n < times.size(); ++n)
        QVERIFY2(times[n] > times[n - 1], "oldest first");
    for (qint64 t : times)
        QVERIFY2(t <= first + 600 || t > first + 1200, "nothing from the gap");
    QCOMPARE(times.size(), 10 + 10); // 10 minutes before the gap, 10 after
    QCOMPARE(times.last(), first + 1800);
}

// After five hours of wind with no upload, the catch-up starts with the oldest minute still under
// two hours old. For example, the clock is at first + 18000 s, so the minute sent lies between
// first + 10800 and first + 11000.
void TstUploadScheduler::windguruBacklogStaysWithinTwoHours() {
    LocalHttpServer server;
    LocalHttpServer::Reply ok;
    ok.body = "OK";
    server.SetDefaultReply(ok);
    const int i = pSched->IndexOf("windguru");
    pSched->Configure(i, Account(server.Url("/u")));
    RunDue(i);
    QTRY_VERIFY(pSched->LastSent(i) > 0);
    const qint64 first = pSched->LastSent(i);
    Wind(first + 1, first + 5 * 3600, 5.0);
    pNowMs = (first + 5 * 3600) * 1000;
    pSched->Tick();
    RunDue(i);
    QTRY_COMPARE(server.Requests().size(), 2);
    const qint64 t = Query(server.Requests().last()).Value("unixtime").toLongLong();
    QVERIFY2(t > pNowMs / 1000 - 7200, "never older than two hours");
    QVERIFY(t < pNowMs / 1000 - 7000);
}

// Unlike windguru, wu does not send a backlog: an hour later, one upload carries the current
// second, not first + 60.
void TstUploadScheduler::othersSkipToNow() {
    LocalHttpServer server;
    LocalHttpServer::Reply ok;
    ok.body = "success";
    server.SetDefaultReply(ok);
    const int i = pSched->IndexOf("wu");
    pSched->Configure(i, Account(server.Url("/u")));
    RunDue(i);
    QTRY_VERIFY(pSched->LastSent(i) > 0);
    const qint64 first = pSched->LastSent(i);
    Wind(first + 1, first + 3600, 5.0);
    pNowMs = (first + 3600) * 1000 + 1500;
    // A single Tick is enough, since the next due is well inside the hour just passed.
    pSched->Tick();
    QTRY_COMPARE(server.Requests().size(), 2);
    QCOMPARE(Query(server.Requests().last()).Value("dateutc"),
             QDateTime::fromSecsSinceEpoch(first + 3600, Qt::UTC).toString("yyyy-MM-dd HH:mm:ss"));
}

// A manual send cannot break a network's rate limit.
void TstUploadScheduler::sendNowKeepsTheLimit() {
    LocalHttpServer server;
    LocalHttpServer::Reply ok;
    ok.body = "SUCCESS";
    server.SetDefaultReply(ok);
    const int i = pSched->IndexOf("windy");
    pSched->Configure(i, Account(server.Url("/u")));
    QSignalSpy finished(pSched.get(), &UploadScheduler::sendFinished);
    pSched->SendNow(i);
    QTRY_COMPARE(finished.size(), 1);
    pNowMs += 120 * 1000; // Windy takes one update per 5 minutes
    pSched->SendNow(i);
    // Compared without waiting: the refusal comes inside SendNow, and no request is made.
    QCOMPARE(finished.size(), 2);
    QVERIFY2(finished.last().at(1).toString().startsWith("too soon, retry "),
             qPrintable(finished.last().at(1).toString()));
    // Two minutes ago a send was made, so the next due is at least that send plus 300 s.
    QCOMPARE(server.Requests().size(), 1);
    // The schedule keeps to it too.
    QVERIFY(pSched->NextDue(i) >= pNowMs - 120 * 1000 + 300 * 1000);
}

// For each HTTP network, the preview shows the request with the password masked and the wind in
// some unit.
void TstUploadScheduler::previewMasksThePassword() {
    for (const char* key : {"windy", "windguru", "wu", "pws", "wow"}) {
        const int i = pSched->IndexOf(key);
        pSched->Configure(i, Account("http://127.0.0.1:9/x"));
        pNowMs = Start * 1000 + 1000;
        const QString text = pSched->Preview(i);
        QVERIFY2(!text.contains("pa55"), qPrintable(text));
        QVERIFY2(text.contains("********"), qPrintable(text));
        QVERIFY2(text.contains(" kn") || text.contains(" mph") || text.contains(" m/s"),
                 qPrintable(text));
    }
    // With no station id, the preview is a fixed sentence instead of a request.
    UploadSettings none = Account("");
    none.station.clear();
    pSched->Configure(0, none);
    QCOMPARE(pSched->Preview(0), QString("Not set up: no station id."));
}

// HTTPS uses the system's trust store plus extraCaCertificates.
void TstUploadScheduler::httpsWithTheNetworksCertificate() {
    TlsServer tls;
    if (!tls.Ok())
        QSKIP("no openssl tool or TLS support here");
    const int i = pSched->IndexOf("wu");
    // Longer than init's 500 ms, to leave room for the TLS handshake.
    pSched->transferTimeoutMs = 5000;
    pSched->Configure(i, Account(tls.Url("/weatherstation/updateweatherstation.php")));
    pNowMs = Start * 1000 + 500;
    QSignalSpy finished(pSched.get(), &UploadScheduler::sendFinished);
    // A certificate the machine does not trust: refused, and the password never leaves.
    pSched->SendNow(i);
    // The handshake fails before any request line is sent, so targets stays empty and the
    // password, which is in the query, never goes out.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(finished.last().at(1).toString(),
             QString("refused: the server's certificate is not trusted"));
    QVERIFY(tls.targets.isEmpty());
    // With the authority trusted (set before the first request), the request goes out over
    // TLS as over plain HTTP.
    QVERIFY(!tls.Authority().first().isNull());
    // A new scheduler, with init's history path and measuring set again, so the extra authority is
    // in place before its first request.
    pSched = std::make_unique<UploadScheduler>([this] { return pNowMs; });
    pSched->SetHistoryPath(pPath);
    pSched->SetMeasuring(true);
    pSched->transferTimeoutMs = 5000;
    pSched->extraCaCertificates = tls.Authority();
    pSched->Configure(i, Account(tls.Url("/weatherstation/updateweatherstation.php")));
    QSignalSpy trusted(pSched.get(), &UploadScheduler::sendFinished);
    pSched->SendNow(i);
    QTRY_COMPARE_WITH_TIMEOUT(trusted.size(), 1, 10000);
    QVERIFY2(trusted.last().at(1).toString().startsWith("sent "),
             qPrintable(trusted.last().at(1).toString()));
    QCOMPARE(tls.targets.size(), 1);
    // The password arrives in the query as over plain HTTP.
    QVERIFY(tls.targets.first().startsWith(
        "GET /weatherstation/updateweatherstation.php?action=updateraw&ID=CW1234&PASSWORD=pa55"));
}

// Each row holds characters with a meaning in a query string: + for space, % escapes, &, =, #, and
// non-ASCII. "%41%2B" looks already escaped and must arrive as those six characters.
void TstUploadScheduler::idsAndPasswordsArriveAsTyped_data() {
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("password");
    QTest::newRow("plus") << "ST+1"
                          << "pa+ss";
    QTest::newRow("percent and an escape's look") << "100%"
                                                  << "%41%2B";
    QTest::newRow("space") << "my station"
                           << "two words";
    QTest::newRow("ampersand and equals") << "a&b=c"
                                          << "x=1&y=2";
    QTest::newRow("hash") << "#7"
                          << "p#w";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Zürich-Øst") << QString::fromUtf8("pässwörd€");
    QTest::newRow("all at once") << QString::fromUtf8("a+b %c&d=e#f/g?h") << "+%20&=#;,/?:@ é";
}

void TstUploadScheduler::idsAndPasswordsArriveAsTyped() {
    QFETCH(QString, station);
    QFETCH(QString, password);
    // Where each network takes the station id and the password.
    const QList<std::array<const char*, 3>> fields = {{"windy", "id", nullptr},
                                                      {"windguru", "uid", nullptr},
                                                      {"wu", "ID", "PASSWORD"},
                                                      {"pws", "ID", "PASSWORD"},
                                                      {"wow", "siteid", "siteAuthenticationKey"}};
    pNowMs = Start * 1000 + 500;
    // One server per network. nullptr marks networks that carry no password field: windy sends it
    // as a Bearer header and windguru folds it into the hash.
    for (const auto& [network, idField, passwordField] : fields) {
        LocalHttpServer server;
        LocalHttpServer::Reply ok;
        ok.body = "OK success";
        server.SetDefaultReply(ok);
        const int i = pSched->IndexOf(network);
        UploadSettings s = Account(server.Url("/u"));
        s.station = station;
        s.password = password;
        pSched->Configure(i, s);
        pSched->SendNow(i);
        QTRY_COMPARE(server.Requests().size(), 1);
        const LocalHttpServer::Request& req = server.Requests().first();
        const ServerForm form(req.target);
        // The target must decode cleanly; form.error says why it did not.
        QVERIFY2(form.ok, qPrintable(form.error));
        // An & or = inside the id must not split it into extra fields.
        QCOMPARE(form.Count(idField), 1);
        QCOMPARE(form.Value(idField), station);
        if (passwordField)
            QCOMPARE(form.Value(passwordField), password);
        if (QByteArray(network) == "windy")
            QCOMPARE(req.Header("Authorization"), "Bearer " + password.toUtf8());
        // The hash is over the text as the server decoded it, so escaping must not change what was
        // hashed.
        if (QByteArray(network) == "windguru") // the network checks the hash with what it read
            QCOMPARE(form.Value("hash"),
                     QCryptographicHash::hash((form.Value("salt") + station + password).toUtf8(),
                                              QCryptographicHash::Md5)
                         .toHex());
    }
}

void TstUploadScheduler::eachUploadCoversTheSecondsSinceTheLast() {
    // 30 s of strong wind right after one upload, then light wind: the next upload, 90 s
    // later (the interval and some jitter), takes all 90 s, the strong ones too.
    Wind(Start + 601, Start + 630, 10.0);
    // The light wind runs to Start + 800, past the second upload at Start + 690.
    Wind(Start + 631, Start + 800, 2.0);
    LocalHttpServer server;
    LocalHttpServer::Reply ok;
    ok.body = "OK";
    server.SetDefaultReply(ok);
    const int i = pSched->IndexOf("windguru");
    pSched->Configure(i, Account(server.Url("/u")));
    // The first upload covers up to Start + 600, so the seconds written above all come after it.
    pNowMs = (Start + 600) * 1000 + 500;
    pSched->SendNow(i);
    QTRY_COMPARE(server.Requests().size(), 1);
    // Waits for the first transfer to finish, so the second SendNow is not turned away as still
    // busy.
    QTRY_VERIFY(!pSched->Busy(i));
    QCOMPARE(Query(server.Requests().first()).Value("unixtime"), QString::number(Start + 600));
    pNowMs = (Start + 690) * 1000 + 500;
    pSched->SendNow(i);
    QTRY_COMPARE(server.Requests().size(), 2);
    const ServerForm second = Query(server.Requests().last());
    QCOMPARE(second.Value("unixtime"), QString::number(Start + 690));
    // 90 s since the last upload: seconds Start+601 to Start+690, 30 at 10 m/s and 60 at 2 m/s.
    QCOMPARE(second.Value("interval"), QString("90"));
    // Average (300 + 120) / 90 ≈ 4.67 m/s, formatted as the network does; the maximum is the 10
    // m/s gust.
    QCOMPARE(second.Value("wind_avg"),
             UploadNetwork::Speed((30 * 10.0 + 60 * 2.0) / 90, wind::Knots(), 1));
    QCOMPARE(second.Value("wind_max"), UploadNetwork::Speed(10.0, wind::Knots(), 1));
}

// Replies that reach the scheduler but cannot be used. retryBeforeS bounds the next try from
// above, where answersInWords gives a lower bound.
void TstUploadScheduler::answersThatAreNotAnswers_data() {
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("bodySize");
    QTest::addColumn<qint64>("stopAfter");
    QTest::addColumn<QString>("location"); // a path of the same server; empty: none
    QTest::addColumn<QString>("words");
    QTest::addColumn<int>("retryBeforeS"); // the next try comes before this
    QTest::addColumn<QString>("result");
    // A body too long is an error, retried within the hour.
    QTest::newRow("a 10 MB answer is a server error")
        << "wu" << 200 << qint64(10000000) << qint64(-1) << ""
        << "server error (answer too long), retry " << 3600 << "error";
    // stopAfter cuts the 100000-byte body after 1000 bytes: no answer, retried within 132 s.
    QTest::newRow("an answer cut off is no answer")
        << "wu" << 200 << qint64(100000) << qint64(1000) << ""
        << "no answer" << 2 * 66 << "no_answer";
    // Redirects are not followed, so the password is never sent to a second address. Each redirect
    // counts as refused.
    QTest::newRow("a redirect elsewhere is not followed")
        << "windy" << 302 << qint64(0) << qint64(-1) << "/elsewhere"
        << "refused (302)" << 4000 << "refused";
    QTest::newRow("a redirect loop is not followed")
        << "wu" << 301 << qint64(0) << qint64(-1) << "/u"
        << "refused (301)" << 4000 << "refused";
}

// Runs the reply on the schedule, then checks the words, the counted result, an upper bound on the
// wait, and that the state shows no password.
void TstUploadScheduler::answersThatAreNotAnswers() {
    QFETCH(QString, network);
    QFETCH(int, status);
    QFETCH(qint64, bodySize);
    QFETCH(qint64, stopAfter);
    QFETCH(QString, location);
    QFETCH(QString, words);
    QFETCH(int, retryBeforeS);
    QFETCH(QString, result);
    LocalHttpServer server;
    LocalHttpServer::Reply reply;
    reply.status = status;
    reply.bodySize = bodySize;
    reply.stopAfter = stopAfter;
    if (!location.isEmpty())
        reply.headers.append({"Location", server.Url(location).toLatin1()});
    server.SetDefaultReply(reply);
    const int i = pSched->IndexOf(network);
    pSched->Configure(i, Account(server.Url("/u")));
    RunDue(i);
    const qint64 sentAt = pNowMs;
    // 20 s, to give the 10 MB reply time to arrive.
    QTRY_VERIFY2_WITH_TIMEOUT(pSched->Health(i).state.startsWith(words),
                              qPrintable(pSched->Health(i).state), 20000);
    QCOMPARE(server.Requests().size(), 1);
    QCOMPARE(pSched->Part(i).word, result);
    QVERIFY(pSched->NextDue(i) < sentAt + retryBeforeS * 1000LL);
    QVERIFY(!pSched->Health(i).state.contains("pa55"));
}

// The 500 ms transfer timeout never fires, because a byte arrives every 100 ms. Only the overall
// 1500 ms deadline ends the attempt; at that pace the declared 100000 bytes would take 10000 s.
void TstUploadScheduler::tricklingServerMeetsTheDeadline() {
    // A server that sends its answer a byte every 100 ms is never silent for long.
    QTcpServer trickle;
    QVERIFY(trickle.listen(QHostAddress::LocalHost));
    // Declared after trickle, so it stops before the sockets go; the sockets from
    // nextPendingConnection are children of trickle and are destroyed with it.
    QTimer drip;
    QList<QTcpSocket*> clients;
    connect(&trickle, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* c = trickle.nextPendingConnection()) {
            clients.append(c);
            // Headers only, with a length far beyond what the drip will send in time.
            c->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        }
    });
    connect(&drip, &QTimer::timeout, this, [&] {
        for (QTcpSocket* c : clients)
            if (c->state() == QAbstractSocket::ConnectedState)
                c->write("s");
    });
    drip.start(100);
    pSched->deadlineMs = 1500;
    const int i = pSched->IndexOf("wu");
    pSched->Configure(i,
                      Account(QStringLiteral("http://127.0.0.1:%1/u").arg(trickle.serverPort())));
    RunDue(i);
    QTRY_COMPARE_WITH_TIMEOUT(pSched->Health(i).state, QString("no answer"), 10000);
    QCOMPARE(pSched->Part(i).word, QString("no_answer"));
    // After the deadline the network is free again for the next try.
    QVERIFY(!pSched->Busy(i));
}

// No GUI, but an event loop for the sockets, timers and QTRY waits.
QTEST_GUILESS_MAIN(TstUploadScheduler)
#include "tst_uploadscheduler.moc"
