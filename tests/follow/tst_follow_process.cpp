// SPDX-License-Identifier: GPL-3.0-or-later
// Two real ventaro-service processes on loopback: a source reading a pseudo-terminal board and
// serving its page with a token, and a follower started with --follow on the source's page
// address, reached through a relay the test can cut. For the same event id the follower's
// /api/v1/current carries the source's wind; after the link is cut and restored, the
// follower's seconds over the gap (its history, read through its own API) equal the source's.
#include "ChildProfile.h"
#include "InstrumentLines.h"
#include "PtyBoard.h"
#include "TcpRelay.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace {

const QByteArray Token = "mast-token-7";

// One service run with its own profile; its journal (stderr) in a file.
struct Station {
    ChildProfile profile;
    QProcess process;
    QString journal = profile.root.filePath(QStringLiteral("journal"));

    bool Start(const QByteArray& prefs, const QString& port, const QStringList& arguments) {
        if (!profile.Make() || !WriteAll(profile.prefsPath, prefs) || !WriteAll(journal, {}))
            return false;
        QProcessEnvironment env = profile.Environment(port);
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(env);
        process.setStandardErrorFile(journal);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral(VENTARO_SERVICE), arguments);
        return process.waitForStarted(15000);
    }
    QByteArray Journal() const { return ReadAll(journal); }
    // The page's port, once the journal says where the page is served; 0 before.
    quint16 WebPort() const {
        static const QRegularExpression served(
            QStringLiteral("The web page is served at http://127\\.0\\.0\\.1:(\\d+)/"));
        const auto match = served.match(QString::fromUtf8(Journal()));
        return match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
    }
    ~Station() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(15000))
                process.kill();
            process.waitForFinished(5000);
        }
    }
};

// A GET with the token, the event loop running meanwhile (the relay lives on this thread).
QByteArray Get(QNetworkAccessManager& net, quint16 port, const QString& pathAndQuery) {
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(pathAndQuery)));
    request.setRawHeader("Authorization", "Bearer " + Token);
    request.setTransferTimeout(10000);
    QNetworkReply* reply = net.get(request);
    const bool finished = QTest::qWaitFor([reply] { return reply->isFinished(); }, 15000);
    const QByteArray body =
        finished && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200
            ? reply->readAll()
            : QByteArray();
    reply->deleteLater();
    return body;
}

// The first `current` event of a station's live stream (the snapshot of its newest reading):
// its id and its object.
std::pair<QByteArray, QJsonObject> FirstCurrent(QNetworkAccessManager& net, quint16 port) {
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/events").arg(port)));
    request.setRawHeader("Authorization", "Bearer " + Token);
    QNetworkReply* reply = net.get(request);
    QByteArray bytes;
    static const QRegularExpression event(
        QStringLiteral("id: (\\d+)\nevent: current\ndata: ([^\n]*)\n\n"));
    QRegularExpressionMatch match;
    // Nothing within the time leaves the match empty, which the caller sees.
    (void)QTest::qWaitFor(
        [&] {
            bytes += reply->readAll();
            match = event.match(QString::fromUtf8(bytes));
            return match.hasMatch() || reply->isFinished();
        },
        10000);
    reply->abort();
    reply->deleteLater();
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toLatin1(),
            QJsonDocument::fromJson(match.captured(2).toUtf8()).object()};
}

// What a follower says of the wind as the source said it: everything of /api/v1/current but
// the station's own name, its connection, the age of its news and its own alarm setting.
QJsonObject Wind(QJsonObject current) {
    for (const char* own : {"station", "station_named", "connection", "connection_text",
                            "age_seconds", "stale", "alarm", "alarm_speed"})
        current.remove(QString::fromLatin1(own));
    return current;
}

// The per-second points of a station's history over [from, to].
QJsonArray Seconds(QNetworkAccessManager& net, quint16 port, qint64 from, qint64 to) {
    const QByteArray body =
        Get(net, port, QStringLiteral("/api/v1/history?from=%1&to=%2&step=1").arg(from).arg(to));
    QJsonArray points;
    // Gust and lull reach into the seconds around each one; the seconds themselves are what
    // the link carried.
    for (const QJsonValue& v : QJsonDocument::fromJson(body).object().value("points").toArray()) {
        QJsonObject p = v.toObject();
        p.remove(QStringLiteral("gust"));
        p.remove(QStringLiteral("lull"));
        points.append(p);
    }
    return points;
}

} // namespace

class tst_follow_process : public QObject {
    Q_OBJECT

    PtyBoard* pBoard = nullptr;
    qint64 pLastSecond = 0;
    int pLine = 0;

    // Writes the next line of a gusty, veering wind once the clock has moved into a new
    // second, so the lines of a run spread over as many seconds.
    void NextSecondLine() {
        QVERIFY(QTest::qWaitFor([&] { return QDateTime::currentSecsSinceEpoch() > pLastSecond; },
                                5000));
        pLastSecond = QDateTime::currentSecsSinceEpoch();
        static const int periods[] = {420, 610, 380, 900, 505, 333, 760, 450, 1200, 560};
        static const int vanes[] = {300, 320, 410, 380, 520, 470, 350, 610, 560, 400};
        const int i = pLine++ % 10;
        pBoard->write(InstrumentLine(periods[i], vanes[i]));
        QVERIFY(pBoard->waitForWritten());
    }

private slots:
    void followsAndFillsTheGap() {
        PtyBoard board;
        pBoard = &board;
        QVERIFY(board.isOpen());
        Station source;
        const QString link = source.profile.root.filePath(QStringLiteral("ttyMast"));
        QVERIFY(source.profile.Make());
        QVERIFY(QFile::link(board.slavePath(), link));
        QVERIFY(source.Start("SerialPortStr:\t" + QFile::encodeName(link) +
                                 "\nWebPort:\t0\nWebBind:\t127.0.0.1\nWebToken:\t" + Token +
                                 "\nStationName:\tBeach mast\nStationLatitude:\t53.5512\n"
                                 "StationLongitude:\t-9.9981\n",
                             link, {}));
        QTRY_VERIFY_WITH_TIMEOUT(source.WebPort() > 0, 20000);

        TcpRelay relay(source.WebPort());
        QVERIFY(relay.Listen());
        Station follower;
        const QString address =
            QStringLiteral("http://127.0.0.1:%1/?token=%2").arg(relay.Port()).arg(Token);
        // The follower also lists the source (straight, not through the relay) and a station
        // that is not there, for its page of stations.
        const QByteArray list = "http://127.0.0.1:" + QByteArray::number(source.WebPort()) +
                                "/?token=" + Token + " http://127.0.0.1:1/";
        QVERIFY(follower.Start("WebPort:\t0\nWebBind:\t127.0.0.1\nWebToken:\t" + Token +
                                   "\nStationsList:\t" + list +
                                   "\nStationsTileServer:\thttps://tiles.example.org/{z}/{x}/{y}"
                                   ".png\n",
                               QString(), {QStringLiteral("--follow"), address}));
        QTRY_VERIFY_WITH_TIMEOUT(follower.WebPort() > 0, 20000);
        // The token stays out of the journal.
        QVERIFY(!follower.Journal().contains(Token));

        QNetworkAccessManager net;
        for (int i = 0; i < 4; ++i)
            NextSecondLine();
        QTRY_VERIFY_WITH_TIMEOUT(follower.Journal().contains("following Beach mast"), 20000);

        // The same event id: the same wind, figures and verdict.
        std::pair<QByteArray, QJsonObject> atSource;
        std::pair<QByteArray, QJsonObject> atFollower;
        QTRY_VERIFY_WITH_TIMEOUT((atSource = FirstCurrent(net, source.WebPort()),
                                  atFollower = FirstCurrent(net, follower.WebPort()),
                                  !atSource.first.isEmpty() && atSource.first == atFollower.first),
                                 20000);
        const QJsonObject expectedWind = Wind(atSource.second);
        const QJsonObject gotWind = Wind(atFollower.second);
        QCOMPARE(gotWind.keys(), expectedWind.keys());
        for (const QString& key : expectedWind.keys())
            QVERIFY2(gotWind.value(key) == expectedWind.value(key),
                     qPrintable(key + QStringLiteral(": ") +
                                QJsonDocument(QJsonObject{{key, gotWind.value(key)}})
                                    .toJson(QJsonDocument::Compact) +
                                QStringLiteral(" but the source says ") +
                                QJsonDocument(QJsonObject{{key, expectedWind.value(key)}})
                                    .toJson(QJsonDocument::Compact)));
        QVERIFY(atFollower.second.value("speed").isObject());
        QCOMPARE(atFollower.second.value("connection_text").toString(),
                 QStringLiteral("following Beach mast"));

        // The stations page: a tile per listed station, from each one's own API.
        QJsonArray tiles;
        QTRY_VERIFY_WITH_TIMEOUT(
            (tiles = QJsonDocument::fromJson(Get(net, follower.WebPort(), "/api/v1/stations"))
                         .object()
                         .value("stations")
                         .toArray(),
             tiles.size() == 2 && tiles[0].toObject().value("latitude").isDouble() &&
                 tiles[1].toObject().value("problem") == QStringLiteral("not reached")),
            20000);
        const QJsonObject beach = tiles[0].toObject();
        QCOMPARE(beach.value("name").toString(), QStringLiteral("Beach mast"));
        QCOMPARE(beach.value("reachable").toBool(), true);
        QCOMPARE(beach.value("latitude").toDouble(), 53.5512);
        QCOMPARE(beach.value("longitude").toDouble(), -9.9981);
        QCOMPARE(beach.value("address").toString(),
                 QStringLiteral("http://127.0.0.1:%1/").arg(source.WebPort()));
        QVERIFY(beach.value("mean_mps").isDouble());
        QVERIFY(beach.value("hour").isArray());
        QVERIFY(!Get(net, follower.WebPort(), "/api/v1/stations").contains(Token));
        QVERIFY(Get(net, follower.WebPort(), "/stations").contains("id=\"stationTiles\""));

        // The link goes: the follower says so in the board's words.
        relay.Cut();
        QTRY_VERIFY_WITH_TIMEOUT(follower.Journal().contains("Connection Lost"), 60000);
        const QJsonObject lost =
            QJsonDocument::fromJson(Get(net, follower.WebPort(), "/api/v1/current")).object();
        QCOMPARE(lost.value("connection_text").toString(), QStringLiteral("Connection Lost"));

        // Seconds the follower cannot see.
        NextSecondLine();
        const qint64 gapFrom = pLastSecond;
        for (int i = 0; i < 5; ++i)
            NextSecondLine();
        // The gap's last line may be taken a moment into the next second; the lines after it
        // start a second later.
        const qint64 gapTo = pLastSecond + 1;
        QVERIFY(QTest::qWaitFor([&] { return QDateTime::currentSecsSinceEpoch() > gapTo; }, 5000));
        pLastSecond = gapTo;
        QJsonArray expected;
        QTRY_VERIFY_WITH_TIMEOUT(
            (expected = Seconds(net, source.WebPort(), gapFrom, gapTo), expected.size() == 6),
            20000);

        // Back: the source replays what was missed.
        QVERIFY(relay.Listen());
        QTRY_VERIFY_WITH_TIMEOUT(follower.Journal().count("following Beach mast") >= 2, 60000);
        // More seconds, so the follower hands over every second of the gap.
        for (int i = 0; i < 5; ++i)
            NextSecondLine();

        QJsonArray got;
        QTRY_VERIFY_WITH_TIMEOUT(
            (got = Seconds(net, follower.WebPort(), gapFrom, gapTo), got == expected), 20000);
    }
};

QTEST_GUILESS_MAIN(tst_follow_process)
#include "tst_follow_process.moc"
