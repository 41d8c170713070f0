// SPDX-License-Identifier: GPL-3.0-or-later
// The web postings: the query strings, and sending them without waiting or caring for replies.
#include "LocalHttpServer.h"
#include "logging/PostUrls.h"
#include "logging/WebPoster.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

#include <malloc.h>
#include <optional>

namespace {

// Bytes the C heap has handed out and not yet taken back (0 where a sanitizer replaces it).
size_t HeapInUse() {
    return mallinfo2().uordblks;
}

} // namespace

class TestWebPosting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exampleQueries();
    void summaryValues_data();
    void summaryValues();
    void liveDisplayValues_data();
    void liveDisplayValues();

    void requestReachesServer_data();
    void requestReachesServer();
    void failuresAreOnlyReported_data();
    void failuresAreOnlyReported();
    void hangingServerCannotPileUpConnections();
    void destroyedWithRequestsUnderWay();
    void silentServerForADayOfTicks();
};

void TestWebPosting::exampleQueries() {
    const QString summary =
        PostUrls::Summary(QString(), 12.3, 10.1, 15.8, 6.2, QStringLiteral("N/NE"), 23);
    const QString live =
        PostUrls::LiveDisplay(QString(), 12.3, QStringLiteral("N/NE"), 23, QStringLiteral("M/S"));
    QCOMPARE(summary, QStringLiteral("?currentspeed=12.3&averagespeed=10.1&maxspeed=15.8&minspeed="
                                     "6.2&directiontext=NNE&directiondegrees=23"));
    QCOMPARE(live,
             QStringLiteral(
                 "?currentspeed=12.3&directiontext=NNE&directiondegrees=23&units=MS&status=1"));
}

void TestWebPosting::summaryValues_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<int>("degrees");
    QTest::addColumn<QString>("url");
    QTest::newRow("zero speed as 0.0, N/NW as NNW")
        << "http://h/log.php" << 0.0 << "N/NW" << 338
        << "http://h/log.php?currentspeed=0.0&averagespeed=0.0&maxspeed=0.0&minspeed=0.0"
           "&directiontext=NNW&directiondegrees=338";
    QTest::newRow("12.345 as 12.3, N unchanged")
        << "http://h/log.php" << 12.345 << "N" << 0
        << "http://h/log.php?currentspeed=12.3&averagespeed=12.3&maxspeed=12.3&minspeed=12.3"
           "&directiontext=N&directiondegrees=0";
    QTest::newRow("address with a query gets a second ? as it is")
        << "http://h/p?id=7" << 1.0 << "E/SE" << 113
        << "http://h/p?id=7?currentspeed=1.0&averagespeed=1.0&maxspeed=1.0&minspeed=1.0"
           "&directiontext=ESE&directiondegrees=113";
    QTest::newRow("empty address") << "" << 2.25 << "S" << 180
                                   << "?currentspeed=2.3&averagespeed=2.3&maxspeed=2.3&minspeed=2.3"
                                      "&directiontext=S&directiondegrees=180";
}

void TestWebPosting::summaryValues() {
    QFETCH(QString, base);
    QFETCH(double, speed);
    QFETCH(QString, direction);
    QFETCH(int, degrees);
    QFETCH(QString, url);
    QCOMPARE(PostUrls::Summary(base, speed, speed, speed, speed, direction, degrees), url);
}

void TestWebPosting::liveDisplayValues_data() {
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("query");
    QTest::newRow("Knots unchanged, N/NW as NNW")
        << 0.0 << "N/NW"
        << "Knots"
        << "?currentspeed=0.0&directiontext=NNW&directiondegrees=5&units=Knots&status=1";
    QTest::newRow("M/S as MS, 12.345 as 12.3")
        << 12.345 << "N"
        << "M/S"
        << "?currentspeed=12.3&directiontext=N&directiondegrees=5&units=MS&status=1";
    QTest::newRow("MPH unchanged") << 99.96 << "W/SW"
                                   << "MPH"
                                   << "?currentspeed=100.0&directiontext=WSW&directiondegrees=5"
                                      "&units=MPH&status=1";
}

void TestWebPosting::liveDisplayValues() {
    QFETCH(double, speed);
    QFETCH(QString, direction);
    QFETCH(QString, units);
    QFETCH(QString, query);
    QCOMPARE(PostUrls::LiveDisplay(QStringLiteral("http://h/live.php"), speed, direction, 5, units),
             QStringLiteral("http://h/live.php") + query);
}

void TestWebPosting::requestReachesServer_data() {
    QTest::addColumn<QString>("query");
    QTest::newRow("interval summary")
        << PostUrls::Summary(QString(), 12.3, 10.1, 15.8, 6.2, QStringLiteral("N/NE"), 23);
    QTest::newRow("live display") << PostUrls::LiveDisplay(QString(), 12.3, QStringLiteral("N/NE"),
                                                           23, QStringLiteral("M/S"));
}

void TestWebPosting::requestReachesServer() {
    QFETCH(QString, query);
    LocalHttpServer server;
    WebPoster poster;
    QSignalSpy errors(&poster, &WebPoster::errorOccurred);
    QVERIFY(errors.isValid());

    poster.Get(server.Url(QStringLiteral("/ventaro/log.php")) + query);
    // Get() only starts the request: nothing has been sent before the event loop runs.
    QCOMPARE(poster.Pending(), 1);
    QCOMPARE(server.Requests().size(), 0);

    QTRY_COMPARE(server.Requests().size(), 1);
    QCOMPARE(server.Requests()[0].method, QByteArray("GET"));
    QCOMPARE(server.Requests()[0].target, QByteArray("/ventaro/log.php") + query.toLatin1());
    QTRY_COMPARE(poster.Pending(), 0);
    QCOMPARE(errors.size(), 0);
}

void TestWebPosting::failuresAreOnlyReported_data() {
    using Failure = LocalHttpServer::Failure;
    // Each row posts either to the local server failing as `failure` says, or to `address`.
    QTest::addColumn<std::optional<Failure>>("failure");
    QTest::addColumn<std::optional<QString>>("address");
    QTest::addColumn<int>("expectedCode");
    const std::optional<Failure> viaAddress;
    const std::optional<QString> toServer;
    QTest::newRow("connection refused")
        << std::optional(Failure::Refuse) << toServer << int(QNetworkReply::ConnectionRefusedError);
    QTest::newRow("server never answers")
        << std::optional(Failure::Hang) << toServer << int(QNetworkReply::OperationCanceledError);
    QTest::newRow("server error 500")
        << std::optional(Failure::Status500) << toServer << int(QNetworkReply::InternalServerError);
    QTest::newRow("connection lost mid-body")
        << std::optional(Failure::CutBody) << toServer << int(QNetworkReply::RemoteHostClosedError);
    QTest::newRow("empty address")
        << viaAddress << std::optional(QString()) << int(QNetworkReply::ProtocolUnknownError);
    QTest::newRow("no host") << viaAddress << std::optional(QStringLiteral("http://"))
                             << int(QNetworkReply::ProtocolUnknownError);
    QTest::newRow("not an address")
        << viaAddress << std::optional(QStringLiteral("not a url at all"))
        << int(QNetworkReply::ProtocolUnknownError);
    QTest::newRow("local file is never read")
        << viaAddress << std::optional(QStringLiteral("file:///etc/passwd"))
        << int(QNetworkReply::ProtocolUnknownError);
}

void TestWebPosting::failuresAreOnlyReported() {
    using Failure = LocalHttpServer::Failure;
    QFETCH(std::optional<Failure>, failure);
    QFETCH(std::optional<QString>, address);
    QFETCH(int, expectedCode);
    QVERIFY2(failure.has_value() != address.has_value(), "a row fails the server or the address");
    LocalHttpServer server;
    if (failure)
        server.Fail(*failure);
    const QString url =
        address ? *address : server.Url(QStringLiteral("/log.php?currentspeed=1.0"));

    WebPoster poster(nullptr, 300); // a short time-out keeps the hanging case quick
    QSignalSpy errors(&poster, &WebPoster::errorOccurred);
    QVERIFY(errors.isValid());
    poster.Get(url);
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors[0][0].toInt(), expectedCode);
    QTRY_COMPARE(poster.Pending(), 0);
    // An abandoned request that reached the server does not keep its connection open.
    if (!server.Requests().isEmpty())
        QTRY_COMPARE(server.OpenConnections(), 0);
    QCOMPARE(errors.size(), 1);
}

void TestWebPosting::hangingServerCannotPileUpConnections() {
    LocalHttpServer server;
    LocalHttpServer::Reply silent;
    silent.answer = false;
    server.SetDefaultReply(silent);
    int maxOpen = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this,
            [&] { maxOpen = std::max(maxOpen, server.OpenConnections()); });
    connect(&server, &LocalHttpServer::requestReceived, this,
            [&] { maxOpen = std::max(maxOpen, server.OpenConnections()); });
    watch.start(10);
    {
        WebPoster poster(nullptr, 500);
        QSignalSpy errors(&poster, &WebPoster::errorOccurred);
        const int posts = 12;
        for (int i = 0; i < posts; ++i)
            poster.Get(server.Url(QStringLiteral("/live.php?n=%1").arg(i)));
        QCOMPARE(poster.Pending(), posts);
        // Every request is abandoned, those still queued behind the busy connections too.
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), posts, 20000);
        QCOMPARE(poster.Pending(), 0);
        QVERIFY(server.Requests().size() <= posts);
    }
    // The client opens at most six connections to one host, so a dead server never holds
    // more; and none stays once the poster is gone (an idle one may be kept for reuse).
    QVERIFY2(maxOpen >= 1 && maxOpen <= 6, qPrintable(QString::number(maxOpen)));
    QTRY_COMPARE(server.OpenConnections(), 0);
}

void TestWebPosting::destroyedWithRequestsUnderWay() {
    LocalHttpServer server;
    LocalHttpServer::Reply silent;
    silent.answer = false;
    server.SetDefaultReply(silent);
    {
        WebPoster poster;
        for (int i = 0; i < 3; ++i)
            poster.Get(server.Url(QStringLiteral("/log.php")));
        QTRY_VERIFY(server.Requests().size() >= 1);
    }
    // Nothing reports back into the destroyed poster; its connections are closed.
    QTRY_COMPARE(server.OpenConnections(), 0);
}

void TestWebPosting::silentServerForADayOfTicks() {
    // A day of one-minute ticks (1,440 summaries) posted to a server that accepts and never
    // answers. The poster's time-out is shortened to keep the test short, and the posts go in
    // waves of six (a worse case than one a minute): after every wave nothing is left pending,
    // the server never holds more than the client's six connections, and the heap stops
    // growing once the first waves have warmed the network stack up.
    LocalHttpServer server;
    LocalHttpServer::Reply silent;
    silent.answer = false;
    server.SetDefaultReply(silent);
    WebPoster poster(nullptr, 20);
    int abandoned = 0; // counted, not recorded: a spy's list would grow with every post
    connect(&poster, &WebPoster::errorOccurred, this, [&] { ++abandoned; });
    int maxOpen = 0;
    connect(&server, &LocalHttpServer::requestReceived, this,
            [&] { maxOpen = std::max(maxOpen, server.OpenConnections()); });

    const int ticks = 24 * 60;
    const int wave = 6;
    size_t heapAfterWarmUp = SIZE_MAX;
    size_t heapAtEnd = SIZE_MAX;
    qsizetype requestsSeen = 0;
    for (int tick = 0; tick < ticks; tick += wave) {
        for (int i = 0; i < wave; ++i)
            poster.Get(server.Url(QStringLiteral("/log.php?tick=%1").arg(tick + i)));
        QElapsedTimer waited;
        waited.start();
        while (poster.Pending() > 0 && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        QCOMPARE(poster.Pending(), 0);
        // The server sees the abandoned connections close a little later than the client
        // drops them; the next wave starts once it has, so a busy machine cannot make one
        // wave's connections count against the next.
        // A connection the client opened and dropped may still wait in the listen queue:
        // the server is settled once it has held none through a few rounds of its events.
        waited.restart();
        for (int quiet = 0; quiet < 5 && waited.elapsed() < 10000;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            quiet = server.OpenConnections() == 0 ? quiet + 1 : 0;
            if (quiet == 0)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        requestsSeen += server.Requests().size();
        server.ClearRequests();
        // Transient buffers come and go; the lowest reading of a stretch of waves is the level.
        const int waveIndex = tick / wave;
        if (waveIndex >= 30 && waveIndex < 40)
            heapAfterWarmUp = std::min(heapAfterWarmUp, HeapInUse());
        if (waveIndex >= ticks / wave - 10)
            heapAtEnd = std::min(heapAtEnd, HeapInUse());
    }
    QCOMPARE(abandoned, ticks);
    QVERIFY2(maxOpen <= 6, qPrintable(QString::number(maxOpen)));
    QVERIFY(requestsSeen > 0);
    QVERIFY(poster.findChildren<QNetworkReply*>().isEmpty());
    QVERIFY2(heapAtEnd <= heapAfterWarmUp + 128 * 1024,
             qPrintable(QStringLiteral("%1 -> %2").arg(heapAfterWarmUp).arg(heapAtEnd)));
}

QTEST_GUILESS_MAIN(TestWebPosting)
#include "tst_webposting.moc"
