// Web posting through the main window, to a real HTTP server on 127.0.0.1: the live display
// after every N-th reading, the interval summary at each log tick, and nothing when posting
// is off.
#include "MainWindowRig.h"

#include "LocalHttpServer.h"
#include "logging/WebPoster.h"

#include <QRadioButton>
#include <QTimer>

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
    rig.window->TCPSocket1->Get(server.Url(QStringLiteral("/settled")));
    return QTest::qWaitFor([&] {
        return Targets(server).contains(QStringLiteral("/settled")) &&
               rig.window->TCPSocket1->Pending() == 0;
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
    void failingServerIsIgnored();
};

void TestWndMainPosting::liveDisplay_data() {
    QTest::addColumn<QString>("postInternet");
    QTest::addColumn<QString>("autoLogStart");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("readings");
    QTest::addColumn<int>("posts");
    QTest::addColumn<int>("counter");

    QTest::newRow("every reading") << "True"
                                   << "True"
                                   << "1" << 3 << 3 << 0;
    QTest::newRow("every 3rd: after the 3rd and 6th") << "True"
                                                      << "True"
                                                      << "3" << 7 << 2 << 1;
    QTest::newRow("PostInternet off: none, nothing counted") << "False"
                                                             << "True"
                                                             << "3" << 7 << 0 << 0;
    QTest::newRow("interval Off: none") << "True"
                                        << "True"
                                        << "Off" << 4 << 0 << 0;
    QTest::newRow("no automatic start: a new window's interval 0") << "True"
                                                                   << "False"
                                                                   << "1" << 4 << 0 << 0;
}

void TestWndMainPosting::liveDisplay() {
    QFETCH(QString, postInternet);
    QFETCH(QString, autoLogStart);
    QFETCH(QString, interval);
    QFETCH(int, readings);
    QFETCH(int, posts);
    QFETCH(int, counter);

    LocalHttpServer server;
    MainWindowRig rig;
    rig.Start({{QStringLiteral("PostInternet:"), postInternet},
               {QStringLiteral("AutoLogStart:"), autoLogStart},
               {QStringLiteral("LiveDisplayInterval:"), interval},
               {QStringLiteral("Units:"), QStringLiteral("M/S")},
               {QStringLiteral("DirAdjustVal:"), QStringLiteral("23")},
               {QStringLiteral("LiveDisplayURL:"), server.Url(QStringLiteral("/live"))},
               {QStringLiteral("Url:"), server.Url(QStringLiteral("/log"))}});
    // Posting does not depend on logging: the log ticks stay out of this test.
    rig.window->Timer1->stop();
    for (int i = 0; i < readings; ++i)
        rig.board.write(MainWindowRig::Line(250, 50));
    QTRY_COMPARE(rig.window->myDisplaySpeedSensor->MeasurementCount(), readings);
    QVERIFY(Settle(rig, server));

    QStringList expected;
    for (int i = 0; i < posts; ++i)
        expected << QStringLiteral("/live?currentspeed=4.5&directiontext=NNE&directiondegrees=23"
                                   "&units=MS&status=1");
    expected << QStringLiteral("/settled");
    QCOMPARE(Targets(server), expected);
    QCOMPARE(rig.window->LiveDisplayCounter, counter);
}

void TestWndMainPosting::summaryAtTick_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("average");
    // Speeds 1, 1, 1, 1, 1, 1, 1, 1, 2 and 50 MPH. The truncated mean trims its readings when
    // it is computed: the summary must carry the value the log line wrote, not a second trim.
    QTest::newRow("arithmetic mean") << "0"
                                     << "6.0";
    QTest::newRow("10% truncated mean as logged") << "3"
                                                  << "1.1";
}

void TestWndMainPosting::summaryAtTick() {
    QFETCH(QString, method);
    QFETCH(QString, average);
    LocalHttpServer server;
    MainWindowRig rig;
    rig.Start({{QStringLiteral("PostInternet:"), QStringLiteral("True")},
               {QStringLiteral("AveMethod:"), method},
               {QStringLiteral("Url:"), server.Url(QStringLiteral("/log"))}});
    QTest::mouseClick(rig.window->radOn, Qt::LeftButton);
    QByteArray lines;
    for (int period : {2500, 2500, 2500, 2500, 2500, 2500, 2500, 2500, 1250, 50})
        lines += MainWindowRig::Line(period, 50);
    QVERIFY(rig.Feed(lines, QStringLiteral("50.0  MPH  N")));
    rig.window->Timer1_Action();
    QVERIFY(Settle(rig, server));

    const QString logged = QString::fromUtf8([&] {
        QFile file(rig.LogPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
    QVERIFY2(logged.contains(QStringLiteral("2008-06-01 14:05:00,50.0,") + average +
                             QStringLiteral(",50.0,1.0,N,0\n")),
             qPrintable(logged));
    QCOMPARE(Targets(server),
             (QStringList{QStringLiteral("/log?currentspeed=50.0&averagespeed=") + average +
                              QStringLiteral("&maxspeed=50.0&minspeed=1.0&directiontext=N"
                                             "&directiondegrees=0"),
                          QStringLiteral("/settled")}));
}

void TestWndMainPosting::failingServerIsIgnored() {
    LocalHttpServer server;
    const QString refused = server.Url(QStringLiteral("/live"));
    server.Refuse();
    MainWindowRig rig;
    rig.Start({{QStringLiteral("PostInternet:"), QStringLiteral("True")},
               {QStringLiteral("AutoLogStart:"), QStringLiteral("True")},
               {QStringLiteral("LiveDisplayInterval:"), QStringLiteral("1")},
               {QStringLiteral("LiveDisplayURL:"), refused},
               {QStringLiteral("Url:"), QStringLiteral("not a web address")}});
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
    rig.window->Timer1_Action();
    QTRY_COMPARE(rig.window->TCPSocket1->Pending(), 0);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.window->radOn->isChecked());
    QVERIFY(rig.Feed(MainWindowRig::Line(125, 50), QStringLiteral("20.0  MPH  N")));
}

QTEST_MAIN(TestWndMainPosting)
#include "tst_wndmain_posting.moc"
