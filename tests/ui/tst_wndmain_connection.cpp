// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's start: first launch, connecting to the saved board, the one-second
// watchdog (firmware banner, time-out) and setting up again.
#include "MainWindowRig.h"

#include "platform/Vendor.h"
#include "platform/Version.h"
#include "ui/prefs/wndPrefs.h"

#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

using Settings = QList<std::pair<QString, QString>>;

class TestWndMainConnection : public QObject {
    Q_OBJECT

private slots:
    void firstLaunch_data();
    void firstLaunch();
    void savedPortConnects_data();
    void savedPortConnects();
    void portThatCannotOpen();
    void initWithoutPort();
    void watchdog_data();
    void watchdog();
    void firmwareErrorWithoutLogFile();
    void readingsAfterTimeOut();
    void readingWhileTimeOutMessageIsUp();
    void initAfterTimeOutWaitsAgain();
    void debugLogOfTheWatchdog();
    void autoLogStart_data();
    void autoLogStart();
    void initAgainReopensThePort();
};

void TestWndMainConnection::firstLaunch_data() {
    QTest::addColumn<bool>("writePrefs");
    QTest::addColumn<QString>("savedPort");
    QTest::newRow("no preferences file") << false << QString();
    QTest::newRow("saved board not plugged in") << true << QStringLiteral("/dev/ttyGone0");
}

void TestWndMainConnection::firstLaunch() {
    QFETCH(bool, writePrefs);
    QFETCH(QString, savedPort);
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("SerialPortStr:"), savedPort}}, writePrefs));

    QCOMPARE(rig.window->windowTitle(),
             QStringLiteral("Ventaro ") + platform::version::ShortVersion());
    QCOMPARE(rig.Reading(), QStringLiteral("First Launch"));
    QCOMPARE(rig.dialogs.messages, QStringList{QStringLiteral("Please set up your preferences.")});
    auto* prefs = rig.window->findChild<wndPrefs*>();
    QVERIFY(prefs);
    QVERIFY(prefs->isVisible());
    QVERIFY(prefs->firstlaunch);
    QCOMPARE(prefs->windowModality(), Qt::WindowModal);
    // No port is opened until the user saves.
    QVERIFY(!rig.window->Station()->myWeatherData());
    QVERIFY(!rig.window->Station()->Timer2()->isActive());
}

void TestWndMainConnection::savedPortConnects_data() {
    QTest::addColumn<bool>("sameCase");
    QTest::newRow("saved name as listed") << true;
    QTest::newRow("saved name differs in letter case") << false;
}

void TestWndMainConnection::savedPortConnects() {
    QFETCH(bool, sameCase);
    MainWindowRig rig;
    const QString saved = sameCase ? rig.board.slavePath() : rig.board.slavePath().toUpper();
    QVERIFY(rig.Start({{QStringLiteral("SerialPortStr:"), saved}}));

    QCOMPARE(TheApp().SerialPortIndex, 0);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QCOMPARE(rig.Reading(), QStringLiteral("Connecting"));
    QVERIFY(rig.window->Station()->Timer2()->isActive());
    QCOMPARE(rig.window->Station()->Timer2()->interval(), 1000);
    QVERIFY(rig.window->Station()->myWeatherData() &&
            rig.window->Station()->myWeatherData()->isOpen());
    QCOMPARE(rig.window->pos(), QPoint(30, 40));
    QCOMPARE(rig.window->ContentWidth(), 585);
    QCOMPARE(rig.window->ContentHeight(), 265);

    // A still rotor and a vane at the calibration minimum: calm from the north.
    QVERIFY(rig.Feed(MainWindowRig::Line(0, 50), QStringLiteral("0.0  MPH  N")));
    QVERIFY(!rig.window->Station()->Timer2()->isActive());
    QVERIFY(rig.window->Station()->ConnectCounter() < 6);
}

void TestWndMainConnection::portThatCannotOpen() {
    MainWindowRig rig;
    const QString missing = rig.folders.Path(QStringLiteral("no-such-device"));
    rig.ports.names = {missing};
    QVERIFY(rig.Start({{QStringLiteral("SerialPortStr:"), missing}}));

    QCOMPARE(rig.dialogs.messages,
             QStringList{QStringLiteral("Connection Failed: Serial Port could not be opened.\n"
                                        "The port is gone: the board is unplugged or its device "
                                        "no longer exists.")});
    QCOMPARE(rig.Reading(), QStringLiteral("Connection Failed"));
    QVERIFY(!rig.window->Station()->Timer2()->isActive());
}

void TestWndMainConnection::initWithoutPort() {
    // The preferences were saved while no port was chosen: the receiver and sensors exist,
    // but nothing is opened and no watchdog runs.
    MainWindowRig rig;
    QVERIFY(rig.Start());
    QVERIFY(rig.Feed(MainWindowRig::Line(0, 50), QStringLiteral("0.0  MPH  N")));
    TheApp().SerialPortIndex = -1;
    rig.window->Init();

    QCOMPARE(rig.dialogs.messages,
             QStringList{QStringLiteral("Previous USB Ventaro Interface Board not found, please "
                                        "make sure it is plugged in and then set up in your "
                                        "preferences.")});
    QVERIFY(rig.window->Station()->myWeatherData());
    QVERIFY(!rig.window->Station()->myWeatherData()->isOpen());
    QVERIFY(rig.window->Station()->myDisplaySpeedSensor());
    QVERIFY(!rig.window->Station()->Timer2()->isActive());
}

void TestWndMainConnection::watchdog_data() {
    QTest::addColumn<QByteArray>("boardSends");
    QTest::addColumn<int>("counterBefore");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("portOpen");

    const QString firmware =
        QStringLiteral("Firmware Error: Firmware version 105 found.\nVentaro ") +
        platform::version::ShortVersion() +
        QStringLiteral(" requires firmware version 109 or higher.\nPlease visit ") +
        Vendor::FirmwarePage() + QStringLiteral(" and download the latest firmware and software.");
    const QString timedOut =
        QStringLiteral("Connection timed out.\nPlease check your Preferences.");
    const QByteArray banner = "Ventaro Interface Firmware 105\r\n";

    QTest::newRow("one dot per tick")
        << QByteArray() << 0 << 3 << QStringLiteral("Connecting...") << QStringList() << true;
    QTest::newRow("seven dots, then starts over")
        << QByteArray() << 0 << 8 << QStringLiteral("Connecting") << QStringList() << true;
    QTest::newRow("silent board still waits at the 10th tick")
        << QByteArray() << 0 << 10 << QStringLiteral("Connecting..") << QStringList() << true;
    QTest::newRow("silent board times out at the 11th tick")
        << QByteArray() << 0 << 11 << QStringLiteral("Failed to Connect!") << QStringList{timedOut}
        << true;
    QTest::newRow("banner not judged before the 6th tick")
        << banner << 0 << 5 << QStringLiteral("Connecting.....") << QStringList() << true;
    QTest::newRow("banner names its version at the 6th tick")
        << banner << 0 << 6 << QStringLiteral("Error: Firmware incompatibility")
        << QStringList{firmware} << false;
    QTest::newRow("banner at the 11th tick: firmware, then time-out")
        << banner << 10 << 1 << QStringLiteral("Failed to Connect!")
        << QStringList{firmware, timedOut} << false;
}

void TestWndMainConnection::watchdog() {
    QFETCH(QByteArray, boardSends);
    QFETCH(int, counterBefore);
    QFETCH(int, ticks);
    QFETCH(QString, label);
    QFETCH(QStringList, messages);
    QFETCH(bool, portOpen);

    MainWindowRig rig;
    QVERIFY(rig.MakeLogFile());
    QVERIFY(rig.Start());
    // The ticks are driven here, one by one, rather than by the clock.
    rig.window->Station()->Timer2()->stop();
    if (!boardSends.isEmpty()) {
        rig.board.write(boardSends);
        QTRY_COMPARE(rig.window->Station()->myWeatherData()->RawMessage(),
                     QString::fromLatin1(boardSends));
    }
    rig.window->Station()->SetConnectCounter(counterBefore);
    for (int i = 0; i < ticks; ++i)
        rig.window->Timer2_Action();

    QCOMPARE(rig.Reading(), label);
    // Whole: a status text is fitted to the label as a reading is, never cut off.
    QVERIFY2(QFontMetrics(rig.window->staWindSpeed->font()).horizontalAdvance(rig.Reading()) <=
                 rig.window->staWindSpeed->width(),
             qPrintable(rig.Reading()));
    QCOMPARE(rig.dialogs.messages, messages);
    QCOMPARE(rig.window->Station()->myWeatherData()->isOpen(), portOpen);
    QCOMPARE(rig.window->Station()->ConnectCounter(), counterBefore + ticks);
    if (!portOpen) {
        // The firmware error shrinks the status text for the rest of the run.
        QCOMPARE(rig.window->staWindSpeed->font().pixelSize(), 12);
    }
    // Logging was never on: the firmware error has no run to stop and writes nothing.
    QFile log(rig.LogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray());
    QVERIFY(rig.window->radOff->isChecked());
}

void TestWndMainConnection::firmwareErrorWithoutLogFile() {
    // With logging off and no log file yet, the firmware error has no run to stop: only the
    // firmware message, and the file is not created.
    MainWindowRig rig;
    QVERIFY(rig.Start());
    rig.window->Station()->Timer2()->stop();
    rig.board.write("Ventaro Interface Firmware 105\r\n");
    QTRY_VERIFY(rig.window->Station()->myWeatherData()->RawMessage().contains(QLatin1Char(' ')));
    for (int i = 0; i < 6; ++i)
        rig.window->Timer2_Action();
    const QString missing =
        QStringLiteral("Can't find/write log file, please fix this in Preferences");
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY(!rig.dialogs.messages.contains(missing));
    QVERIFY(rig.dialogs.messages.at(0).startsWith(QStringLiteral("Firmware Error: ")));
    QVERIFY(!QFile::exists(rig.LogPath()));
    QVERIFY(!rig.window->Station()->myWeatherData()->isOpen());
}

void TestWndMainConnection::readingsAfterTimeOut() {
    MainWindowRig rig;
    QVERIFY(rig.Start());
    rig.window->Station()->Timer2()->stop();
    for (int i = 0; i < 11; ++i)
        rig.window->Timer2_Action();
    QCOMPARE(rig.Reading(), QStringLiteral("Failed to Connect!"));
    // The port stayed open: a board that starts sending late is still shown.
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
}

void TestWndMainConnection::readingWhileTimeOutMessageIsUp() {
    // The board starts sending while the time-out message waits for OK: the reading stays.
    MainWindowRig rig;
    QVERIFY(rig.Start());
    rig.window->Station()->Timer2()->stop();
    bool shown = false;
    rig.dialogs.onMessage = [&](const QString&) {
        shown = rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N"));
    };
    for (int i = 0; i < 11; ++i)
        rig.window->Timer2_Action();
    QVERIFY(shown);
    QCOMPARE(rig.dialogs.messages,
             QStringList{QStringLiteral("Connection timed out.\nPlease check your Preferences.")});
    QCOMPARE(rig.Reading(), QStringLiteral("10.0  MPH  N"));
}

void TestWndMainConnection::initAfterTimeOutWaitsAgain() {
    // The user corrects the preferences after a time-out: the new connection gets the full
    // ten seconds again, and no firmware judgement before its own 6th tick.
    MainWindowRig rig;
    QVERIFY(rig.MakeLogFile());
    QVERIFY(rig.Start());
    rig.window->Station()->Timer2()->stop();
    for (int i = 0; i < 11; ++i)
        rig.window->Timer2_Action();
    QCOMPARE(rig.dialogs.messages.size(), 1);

    rig.window->Init();
    QVERIFY(rig.window->Station()->Timer2()->isActive());
    rig.window->Station()->Timer2()->stop();
    rig.board.write("Ventaro Interface Firmware 105\r\n");
    QTRY_VERIFY(rig.window->Station()->myWeatherData()->RawMessage().contains(QLatin1Char(' ')));
    for (int i = 0; i < 5; ++i)
        rig.window->Timer2_Action();
    QCOMPARE(rig.Reading(), QStringLiteral("Connecting....."));
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY(rig.window->Station()->myWeatherData()->isOpen());
    rig.window->Timer2_Action();
    QCOMPARE(rig.Reading(), QStringLiteral("Error: Firmware incompatibility"));
    QCOMPARE(rig.dialogs.messages.size(), 2);
}

void TestWndMainConnection::debugLogOfTheWatchdog() {
    // In debug mode every tick writes the raw text to the debug log, and the firmware message
    // follows with its own two line breaks: three lines.
    MainWindowRig rig;
    QVERIFY(rig.MakeDebugMarker());
    QVERIFY(rig.MakeLogFile());
    QVERIFY(rig.Start({{QStringLiteral("WindowWidth:"), QStringLiteral("585")},
                       {QStringLiteral("WindowHeight:"), QStringLiteral("600")}}));
    rig.window->Station()->Timer2()->stop();
    QVERIFY(rig.window->windowTitle().endsWith(QStringLiteral("  DebugMode")));
    rig.window->Timer2_Action();
    const QString stamp = rig.Now() + QStringLiteral("--> ");
    QCOMPARE(rig.window->edtDebugLog->toPlainText(), stamp + QLatin1Char('\n'));

    const QByteArray banner = "Firmware 105\r\n";
    rig.board.write(banner);
    QTRY_COMPARE(rig.window->Station()->myWeatherData()->RawMessage(), QString::fromLatin1(banner));
    for (int i = 0; i < 5; ++i)
        rig.window->Timer2_Action();
    const QStringList lines = rig.window->edtDebugLog->toPlainText().split(QLatin1Char('\n'));
    // One empty raw text, five banners (each with its own line end) and the message; no run
    // was going, so nothing is written to the wind log.
    QCOMPARE(lines.size(), 1 + 5 * 2 + 3 + 1);
    QCOMPARE(lines.at(1), stamp + QStringLiteral("Firmware 105"));
    QCOMPARE(lines.at(11), stamp + QStringLiteral("Firmware Error: Firmware version 105 found."));
    QCOMPARE(lines.at(12), QStringLiteral("Ventaro ") + platform::version::ShortVersion() +
                               QStringLiteral(" requires firmware version 109 or higher."));
    QVERIFY(lines.at(13).startsWith(QStringLiteral("Please visit ")));
}

void TestWndMainConnection::autoLogStart_data() {
    QTest::addColumn<QString>("autoLogStart");
    QTest::addColumn<QString>("liveInterval");
    QTest::addColumn<bool>("logging");
    QTest::addColumn<int>("interval");
    QTest::newRow("auto start with interval 5") << "True"
                                                << "5" << true << 5;
    QTest::newRow("auto start with Off") << "True"
                                         << "Off" << true << 0;
    QTest::newRow("auto start with off in lower case") << "True"
                                                       << "off" << true << 0;
    QTest::newRow("no auto start keeps a new window's 0") << "False"
                                                          << "5" << false << 0;
}

void TestWndMainConnection::autoLogStart() {
    QFETCH(QString, autoLogStart);
    QFETCH(QString, liveInterval);
    QFETCH(bool, logging);
    QFETCH(int, interval);
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("AutoLogStart:"), autoLogStart},
                       {QStringLiteral("LiveDisplayInterval:"), liveInterval}}));
    QCOMPARE(rig.window->radOn->isChecked(), logging);
    QCOMPARE(rig.window->Station()->Output<WindLogOutput>()->LogTimer().isActive(), logging);
    QCOMPARE(rig.window->Station()->Output<WebPostingOutput>()->LiveDisplayEvery(), interval);
    QCOMPARE(rig.window->Station()->Output<WebPostingOutput>()->LiveDisplayCount(), 0);
}

void TestWndMainConnection::initAgainReopensThePort() {
    // Saving the preferences runs Init again: the old receiver must let go of the port so the
    // new one can open it, and the statistics start afresh.
    MainWindowRig rig;
    QVERIFY(rig.Start());
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
    const QPointer<WeatherData> first = rig.window->Station()->myWeatherData();
    rig.window->Init();
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.window->Station()->myWeatherData() != first);
    QVERIFY(rig.window->Station()->myWeatherData()->isOpen());
    QCOMPARE(rig.Reading(), QStringLiteral("Connecting"));
    QVERIFY(rig.Feed(MainWindowRig::Line(500, 50), QStringLiteral("5.0  MPH  N")));
    QCOMPARE(rig.window->staMax->text(), QStringLiteral("5.0"));
    QTRY_VERIFY(!first); // released once its calls had returned
}

QTEST_MAIN(TestWndMainConnection)
#include "tst_wndmain_connection.moc"
