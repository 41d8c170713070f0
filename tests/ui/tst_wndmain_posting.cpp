// SPDX-License-Identifier: GPL-3.0-or-later
// Web posting through the main window, to a real HTTP server on 127.0.0.1: the live display
// after every N-th reading, the interval summary at each log tick, and nothing when posting
// is off.
#include "MainWindowRig.h"

#include "LocalHttpServer.h"
#include "logging/WebPoster.h"

#include <QRadioButton>
#include <QTimer>
#include <optional>

using Settings = QList<std::pair<QString, QString>>;

namespace {

QStringList Targets(const LocalHttpServer& server) {
    QStringList targets;
    for (const LocalHttpServer::Request& request : server.Requests())
        targets << QString::fromLatin1(request.target);
    return targets;
}

// Waits until every request the window started has finished, by sending one more through the
// same client and waiting for it and for the client to be idle.
bool Settle(MainWindowRig& rig, LocalHttpServer& server) {
    rig.window->Station()->Output<WebPostingOutput>()->Poster().Get(
        server.Url(QStringLiteral("/settled")));
    return QTest::qWaitFor([&] {
        return Targets(server).contains(QStringLiteral("/settled")) &&
               rig.window->Station()->Output<WebPostingOutput>()->Poster().Pending() == 0;
    });
}

} // namespace

class TestWndMainPosting : public QObject {
    Q_OBJECT

private slots:
    void liveDisplay_data();
    void liveDisplay();
    void summaryAtTick_data();
    void summaryAtTick();
    void failingServerIsIgnored_data();
    void failingServerIsIgnored();
    void failedWriteEndsTick();
};

void TestWndMainPosting::liveDisplay_data() {
    QTest::addColumn<QString>("postInternet");
    QTest::addColumn<QString>("autoLogStart");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("readings");
    QTest::addColumn<int>("posts");
    QTest::addColumn<int>("counter");
    QTest::addColumn<bool>("loggingOff"); // "Off" selected after the start

    QTest::newRow("every reading") << "True"
                                   << "True"
                                   << "1" << 3 << 3 << 0 << false;
    QTest::newRow("every 3rd: after the 3rd and 6th") << "True"
                                                      << "True"
                                                      << "3" << 7 << 2 << 1 << false;
    QTest::newRow("PostInternet off: none, nothing counted") << "False"
                                                             << "True"
                                                             << "3" << 7 << 0 << 0 << false;
    QTest::newRow("interval Off: none") << "True"
                                        << "True"
                                        << "Off" << 4 << 0 << 0 << false;
    QTest::newRow("no automatic start: a new window's interval 0") << "True"
                                                                   << "False"
                                                                   << "1" << 4 << 0 << 0 << false;
    QTest::newRow("logging switched off: live posts go on") << "True"
                                                            << "True"
                                                            << "3" << 6 << 2 << 0 << true;
}

void TestWndMainPosting::liveDisplay() {
    QFETCH(QString, postInternet);
    QFETCH(QString, autoLogStart);
    QFETCH(QString, interval);
    QFETCH(int, readings);
    QFETCH(int, posts);
    QFETCH(int, counter);
    QFETCH(bool, loggingOff);

    LocalHttpServer server;
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("PostInternet:"), postInternet},
                       {QStringLiteral("AutoLogStart:"), autoLogStart},
                       {QStringLiteral("LiveDisplayInterval:"), interval},
                       {QStringLiteral("Units:"), QStringLiteral("M/S")},
                       {QStringLiteral("DirAdjustVal:"), QStringLiteral("23")},
                       {QStringLiteral("LiveDisplayURL:"), server.Url(QStringLiteral("/live"))},
                       {QStringLiteral("Url:"), server.Url(QStringLiteral("/log"))}}));
    // Posting does not depend on logging: the log ticks (every 3 minutes) stay out of this
    // test.
    if (loggingOff) {
        QTest::mouseClick(rig.window->radOff, Qt::LeftButton);
        QVERIFY(!rig.window->Station()
                     ->Output<WindLogOutput>()
                     ->LogTimer()
                     .isActive()); // no interval summaries
                                   // from here on
    }
    for (int i = 0; i < readings; ++i)
        rig.board.write(MainWindowRig::Line(250, 50));
    QTRY_COMPARE(rig.window->Station()->myDisplaySpeedSensor()->MeasurementCount(), readings);
    QVERIFY(Settle(rig, server));

    QStringList expected;
    for (int i = 0; i < posts; ++i)
        expected << QStringLiteral("/live?currentspeed=4.5&directiontext=NNE&directiondegrees=23"
                                   "&units=MS&status=1");
    expected << QStringLiteral("/settled");
    QCOMPARE(Targets(server), expected);
    QCOMPARE(rig.window->Station()->Output<WebPostingOutput>()->LiveDisplayCount(), counter);
}

void TestWndMainPosting::summaryAtTick_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("rotorVal");
    QTest::addColumn<QList<int>>("periods");
    QTest::addColumn<QString>("average");
    // The truncated mean trims its readings when it is computed, so a second computation at
    // the same tick trims the trimmed list again: the summary must carry the value the log
    // line wrote, not that of a second trim.
    const QList<int> gust{2500, 2500, 2500, 2500, 2500, 2500, 2500, 2500, 1250, 50};
    // Speeds 1, 1, 1, 1, 1, 1, 1, 1, 2 and 50 MPH; a second trim would give 1.0.
    QTest::newRow("arithmetic mean") << "0"
                                     << "2.5" << gust << "6.0";
    QTest::newRow("10% truncated mean as logged") << "3"
                                                  << "2.5" << gust << "1.1";
    // Speeds 1 to 8, 20 and 50 MPH (rotor factor 4.2): the first trim drops 50 and 1 and gives
    // 6.875; a second would drop 20 and 2 and give 5.5.
    QTest::newRow("1 to 8, 20, 50: logged 6.9, not the second trim's 5.5")
        << "3"
        << "4.2" << QList<int>{4200, 2100, 1400, 1050, 840, 700, 600, 525, 210, 84} << "6.9";
}

void TestWndMainPosting::summaryAtTick() {
    QFETCH(QString, method);
    QFETCH(QString, rotorVal);
    QFETCH(QList<int>, periods);
    QFETCH(QString, average);
    LocalHttpServer server;
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("PostInternet:"), QStringLiteral("True")},
                       {QStringLiteral("AveMethod:"), method},
                       {QStringLiteral("RotorVal:"), rotorVal},
                       {QStringLiteral("Url:"), server.Url(QStringLiteral("/log"))}}));
    QTest::mouseClick(rig.window->radOn, Qt::LeftButton);
    QByteArray lines;
    for (int period : periods)
        lines += MainWindowRig::Line(period, 50);
    QVERIFY(rig.Feed(lines, QStringLiteral("50.0  MPH  N")));
    rig.window->Timer1_Action();
    QVERIFY(Settle(rig, server));

    const QString logged = QString::fromUtf8([&] {
        QFile file(rig.LogPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
    QVERIFY2(logged.endsWith(QStringLiteral("\n2008-06-01 14:05:00,50.0,") + average +
                             QStringLiteral(",50.0,1.0,N,0\n")),
             qPrintable(logged));
    QCOMPARE(Targets(server),
             (QStringList{QStringLiteral("/log?currentspeed=50.0&averagespeed=") + average +
                              QStringLiteral("&maxspeed=50.0&minspeed=1.0&directiontext=N"
                                             "&directiondegrees=0"),
                          QStringLiteral("/settled")}));
    // After the line and the post the next interval starts empty.
    QCOMPARE(rig.window->Station()->Output<WindLogOutput>()->LogSensor()->MeasurementCount(), 0);
    QVERIFY(rig.window->Station()->Output<WindLogOutput>()->LogSensor()->pSpeedData.isEmpty());
}

void TestWndMainPosting::failingServerIsIgnored_data() {
    using Failure = LocalHttpServer::Failure;
    QTest::addColumn<std::optional<Failure>>("failure"); // none: the server works
    QTest::addColumn<bool>("malformedAddresses");        // post to no usable address instead
    QTest::newRow("server refuses") << std::optional(Failure::Refuse) << false;
    QTest::newRow("server never answers") << std::optional(Failure::Hang) << false;
    QTest::newRow("server answers 500") << std::optional(Failure::Status500) << false;
    QTest::newRow("malformed addresses") << std::optional<Failure>() << true;
}

void TestWndMainPosting::failingServerIsIgnored() {
    using Failure = LocalHttpServer::Failure;
    QFETCH(std::optional<Failure>, failure);
    QFETCH(bool, malformedAddresses);
    QVERIFY2(failure.has_value() != malformedAddresses, "a row fails the server or the addresses");
    LocalHttpServer server;
    QString live = server.Url(QStringLiteral("/live"));
    QString summary = server.Url(QStringLiteral("/log"));
    if (failure)
        server.Fail(*failure);
    if (malformedAddresses) {
        live = QStringLiteral("http://");
        summary = QStringLiteral("not a web address");
    }

    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("PostInternet:"), QStringLiteral("True")},
                       {QStringLiteral("AutoLogStart:"), QStringLiteral("True")},
                       {QStringLiteral("LiveDisplayInterval:"), QStringLiteral("1")},
                       {QStringLiteral("LiveDisplayURL:"), live},
                       {QStringLiteral("Url:"), summary}}));
    rig.window->Station()->Timer2()->stop();
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
    rig.clock.now = rig.clock.now.addSecs(180);
    rig.window->Timer1_Action();
    if (failure == Failure::Hang || failure == Failure::Status500)
        QTRY_COMPARE(server.Requests().size(), 2);

    // The window goes on as if nothing happened, whatever became of the requests: the next
    // reading is shown and posted, the next tick is logged, no message, logging stays on.
    QVERIFY(rig.Feed(MainWindowRig::Line(125, 50), QStringLiteral("20.0  MPH  N")));
    rig.clock.now = rig.clock.now.addSecs(180);
    rig.window->Timer1_Action();
    if (failure != Failure::Hang)
        QTRY_COMPARE(rig.window->Station()->Output<WebPostingOutput>()->Poster().Pending(), 0);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.window->radOn->isChecked());
    QVERIFY(rig.window->Station()->Output<WindLogOutput>()->LogTimer().isActive());
    QCOMPARE(rig.window->Station()->Output<WebPostingOutput>()->LiveDisplayCount(), 0);
    const QByteArray logged = [&] {
        QFile file(rig.LogPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY2(logged.endsWith("Speed,DirectionText,DirectionDegrees\n"
                             "2008-06-01 14:08:00,10.0,10.0,10.0,10.0,N,0\n"
                             "2008-06-01 14:11:00,20.0,20.0,20.0,20.0,N,0\n"),
             logged.constData());
}

void TestWndMainPosting::failedWriteEndsTick() {
    // A tick whose log line cannot be written switches logging off and ends there: no
    // interval summary is posted.
    LocalHttpServer server;
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("PostInternet:"), QStringLiteral("True")},
                       {QStringLiteral("Url:"), server.Url(QStringLiteral("/log"))}}));
    QTest::mouseClick(rig.window->radOn, Qt::LeftButton);
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
    QVERIFY(QFile::remove(rig.LogPath()));
    rig.window->Timer1_Action();
    QCOMPARE(rig.dialogs.messages.size(), 3);
    QVERIFY(rig.window->radOff->isChecked());
    QVERIFY(Settle(rig, server));
    QCOMPARE(Targets(server), QStringList{QStringLiteral("/settled")});
}

QTEST_MAIN(TestWndMainPosting)
#include "tst_wndmain_posting.moc"
