// SPDX-License-Identifier: GPL-3.0-or-later
// The wind log through the main window: the logging buttons, the start block, one line per
// tick, the stop banner, the log period, a file that vanishes, and revealing the file.
#include "MainWindowRig.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

using Settings = QList<std::pair<QString, QString>>;

namespace {

const QString Failed = QStringLiteral("Can't find/write log file, please fix this in Preferences");

QString StartBlock(const QString& at, const QString& interval = QStringLiteral("3")) {
    return QStringLiteral("\n***** Logging Started ") + at +
           QStringLiteral(" Units = MPH  Log Interval = ") + interval +
           QStringLiteral(" min.  Averaging Method = Arithmetic Mean *****\n"
                          "CurrentDateTime,CurrentSpeed,AverageSpeed,MaxSpeed,MinSpeed,"
                          "DirectionText,DirectionDegrees\n");
}

QString StopBlock(const QString& at) {
    return QStringLiteral("***** Logging Stopped ") + at + QStringLiteral(" *****\n\n");
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SetClock(MainWindowRig& rig, const char* time) {
    rig.clock.now = QDateTime(QDate(2008, 6, 1), QTime::fromString(QString::fromLatin1(time)));
}

} // namespace

class TestWndMainLogging : public QObject {
    Q_OBJECT

private slots:
    void startBlock_data();
    void startBlock();
    void period_data();
    void period();
    void oneLinePerTick();
    void dayOfReadingsKeepsOneInterval();
    void readingsWhileOffAreNotKept();
    void debugLogShowsEveryWrite_data();
    void debugLogShowsEveryWrite();
    void offBeforeFirstTick();
    void onAgainDoesNothing();
    void fileVanishes_data();
    void fileVanishes();
    void folderMissingAtStart();
    void fifoAsLogFileIsRefused();
    void firmwareErrorStopsLogging();
    void closingStopsLogging();
    void revealOnClick_data();
    void revealOnClick();
};

void TestWndMainLogging::startBlock_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("exists");
    QTest::newRow("new file is created") << QByteArray() << false;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("existing content stays byte for byte")
        << QByteArray("old,run\r\nno line end at the end \xc3\xa9") << true;
}

void TestWndMainLogging::startBlock() {
    QFETCH(QByteArray, before);
    QFETCH(bool, exists);
    MainWindowRig rig;
    if (exists) {
        QFile file(rig.LogPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    QVERIFY(rig.Start());
    QTest::mouseClick(rig.window->radOn, Qt::LeftButton);

    QVERIFY(rig.window->radOn->isChecked());
    QCOMPARE(ReadAll(rig.LogPath()), before + StartBlock("2008-06-01 14:05:00").toUtf8());
    QVERIFY(rig.window->Station()->Output<WindLogOutput>()->LogTimer().isActive());
    QVERIFY(!rig.window->Station()->Output<WindLogOutput>()->LogTimer().isSingleShot());
    QVERIFY(rig.window->Station()->Output<WindLogOutput>()->LogSensor());
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void TestWndMainLogging::period_data() {
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("ms");
    QTest::newRow("3 minutes") << "3" << 180000;
    QTest::newRow("half a minute") << "0.5" << 30000;
    QTest::newRow("a day") << "1440" << 86400000;
    QTest::newRow("0: once a second") << "0" << 1000;
    QTest::newRow("negative: once a second") << "-2" << 1000;
    QTest::newRow("not a number: once a second") << "often" << 1000;
    QTest::newRow("600 ms: at least a second") << "0.01" << 1000;
}

void TestWndMainLogging::period() {
    QFETCH(QString, interval);
    QFETCH(int, ms);
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("LogInterval:"), interval}}));
    QTest::mouseClick(rig.window->radOn, Qt::LeftButton);
    QCOMPARE(rig.window->Station()->Output<WindLogOutput>()->LogTimer().interval(), ms);
    // The banner shows the setting exactly as stored.
    QVERIFY(QString::fromUtf8(ReadAll(rig.LogPath()))
                .contains(QStringLiteral("Log Interval = ") + interval + QStringLiteral(" min.")));
}

void TestWndMainLogging::oneLinePerTick() {
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("DirAdjustVal:"), QStringLiteral("23")}}));
    rig.window->Station()->Timer2()->stop();
    QTest::mouseClick(rig.window->radOn, Qt::LeftButton);

    // 10 then 20 MPH from 23 degrees.
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50) + MainWindowRig::Line(125, 50),
                     QStringLiteral("20.0  MPH  N/NE")));
    SetClock(rig, "14:08:00");
    rig.window->Timer1_Action();
    // An interval without readings measured no wind: no line (a "0.0" would read as calm).
    SetClock(rig, "14:11:00");
    rig.window->Timer1_Action();
    SetClock(rig, "14:12:30");
    QTest::mouseClick(rig.window->radOff, Qt::LeftButton);

    QCOMPARE(QString::fromUtf8(ReadAll(rig.LogPath())),
             StartBlock("2008-06-01 14:05:00") +
                 QStringLiteral("2008-06-01 14:08:00,20.0,15.0,20.0,10.0,N/NE,23\n") +
                 StopBlock("2008-06-01 14:12:30"));
    QVERIFY(!rig.window->Station()->Output<WindLogOutput>()->LogTimer().isActive());
    QVERIFY(!rig.window->Station()->Output<WindLogOutput>()->LogSensor());
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void TestWndMainLogging::dayOfReadingsKeepsOneInterval() {
    // A day of one reading a second with a one-minute log interval and the 10 % truncated
    // mean, which keeps every reading of the interval: the ticks and the readings are driven
    // directly, so the day passes in moments.
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("LogInterval:"), QStringLiteral("1")},
                       {QStringLiteral("AveMethod:"), QStringLiteral("3")}}));
    rig.window->Station()->Timer2()->stop();
    QTest::mouseClick(rig.window->radOn, Qt::LeftButton);
    QCOMPARE(rig.window->Station()->Output<WindLogOutput>()->LogTimer().interval(), 60000);
    const std::shared_ptr<WindSpeedSensor> log =
        rig.window->Station()->Output<WindLogOutput>()->LogSensor();
    QVERIFY(log);

    const QDateTime start = rig.clock.now;
    constexpr int minutes = 24 * 60;
    qsizetype mostHeld = 0;
    qsizetype mostReserved = 0;
    qsizetype reservedAfterHour = 0;
    for (int minute = 1; minute <= minutes; ++minute) {
        for (int second = 0; second < 60; ++second) {
            // Rotor periods from 250 to 2499 ms: 1 to 10 MPH in a repeating pattern.
            log->ProcessMeasurement(QString::number(250 + (minute * 60 + second) * 37 % 2250));
            mostHeld = std::max(mostHeld, log->pSpeedData.size());
            mostReserved = std::max(mostReserved, log->pSpeedData.capacity());
        }
        rig.clock.now = start.addSecs(60 * minute);
        rig.window->Timer1_Action();
        if (minute == 60)
            reservedAfterHour = mostReserved;
        // Each tick empties the interval's list, and the window keeps the same sensor.
        QCOMPARE(log->pSpeedData.size(), 0);
        QCOMPARE(log->MeasurementCount(), 0);
        QCOMPARE(rig.window->Station()->Output<WindLogOutput>()->LogSensor(), log);
    }
    // The list never held more than one interval of readings, and its storage did not grow
    // after the first hour.
    QCOMPARE(mostHeld, 60);
    QCOMPARE(mostReserved, reservedAfterHour);
    QVERIFY(rig.window->Station()->Output<WindLogOutput>()->LogTimer().isActive());
    QVERIFY(rig.dialogs.messages.isEmpty());

    const QList<QByteArray> lines = ReadAll(rig.LogPath()).split('\n');
    // Empty line, banner, header, one line a minute, and the split's empty tail.
    QCOMPARE(lines.size(), 3 + minutes + 1);
    QVERIFY(lines.at(3).startsWith("2008-06-01 14:06:00,"));
    QVERIFY(lines.at(2 + minutes).startsWith("2008-06-02 14:05:00,"));
}

void TestWndMainLogging::readingsWhileOffAreNotKept() {
    // With a method that keeps every reading, a window that never logs must not pile the
    // readings up in the log sensor its set-up made; the first run then starts empty.
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("AveMethod:"), QStringLiteral("3")}}));
    rig.window->Station()->Timer2()->stop();
    QVERIFY(rig.window->Station()->Output<WindLogOutput>()->LogSensor());
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50) + MainWindowRig::Line(125, 50),
                     QStringLiteral("20.0  MPH  N")));
    QCOMPARE(rig.window->Station()->Output<WindLogOutput>()->LogSensor()->MeasurementCount(), 0);
    QVERIFY(rig.window->Station()->Output<WindLogOutput>()->LogSensor()->pSpeedData.isEmpty());

    QTest::mouseClick(rig.window->radOn, Qt::LeftButton);
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
    QCOMPARE(rig.window->Station()->Output<WindLogOutput>()->LogSensor()->MeasurementCount(), 1);
    SetClock(rig, "14:08:00");
    rig.window->Timer1_Action();
    QVERIFY(QString::fromUtf8(ReadAll(rig.LogPath()))
                .endsWith(QStringLiteral("\n2008-06-01 14:08:00,10.0,10.0,10.0,10.0,N,0\n")));
}

void TestWndMainLogging::debugLogShowsEveryWrite_data() {
    QTest::addColumn<bool>("debugMode");
    QTest::newRow("debug mode: every text, empty lines too") << true;
    QTest::newRow("normal mode: nothing") << false;
}

void TestWndMainLogging::debugLogShowsEveryWrite() {
    QFETCH(bool, debugMode);
    MainWindowRig rig;
    if (debugMode)
        QVERIFY(rig.MakeDebugMarker());
    QVERIFY(rig.Start({{QStringLiteral("WindowWidth:"), QStringLiteral("585")},
                       {QStringLiteral("WindowHeight:"), QStringLiteral("600")}}));
    rig.window->Station()->Timer2()->stop(); // no watchdog lines in between
    rig.window->edtDebugLog->clear();
    QTest::mouseClick(rig.window->radOn, Qt::LeftButton);
    // A reading for the interval, kept out of the debug log (only the writes are looked at).
    const bool logging = rig.window->chkLog->isChecked();
    rig.window->chkLog->setChecked(false);
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
    rig.window->chkLog->setChecked(logging);
    rig.window->Timer1_Action();
    QTest::mouseClick(rig.window->radOff, Qt::LeftButton);

    const QString written = QString::fromUtf8(ReadAll(rig.LogPath()));
    QCOMPARE(written, StartBlock("2008-06-01 14:05:00") +
                          QStringLiteral("2008-06-01 14:05:00,10.0,10.0,10.0,10.0,N,0\n") +
                          StopBlock("2008-06-01 14:05:00"));
    if (!debugMode) {
        QCOMPARE(rig.window->edtDebugLog->toPlainText(), QString());
        return;
    }
    // One debug entry per write: the time stamp, "--> " and the text with its line ending.
    QString expected;
    const QStringList texts{QStringLiteral("\n"),
                            written.section(QLatin1Char('\n'), 1, 1) + QLatin1Char('\n'),
                            written.section(QLatin1Char('\n'), 2, 2) + QLatin1Char('\n'),
                            written.section(QLatin1Char('\n'), 3, 3) + QLatin1Char('\n'),
                            written.section(QLatin1Char('\n'), 4, 4) + QLatin1Char('\n'),
                            QStringLiteral("\n")};
    for (const QString& text : texts)
        expected += rig.Now() + QStringLiteral("--> ") + text + QLatin1Char('\n');
    QCOMPARE(rig.window->edtDebugLog->toPlainText(), expected);
}

void TestWndMainLogging::offBeforeFirstTick() {
    MainWindowRig rig;
    QVERIFY(rig.Start());
    QTest::mouseClick(rig.window->radOn, Qt::LeftButton);
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
    SetClock(rig, "14:06:00");
    QTest::mouseClick(rig.window->radOff, Qt::LeftButton);
    QCOMPARE(QString::fromUtf8(ReadAll(rig.LogPath())),
             StartBlock("2008-06-01 14:05:00") + StopBlock("2008-06-01 14:06:00"));
}

void TestWndMainLogging::onAgainDoesNothing() {
    MainWindowRig rig;
    QVERIFY(rig.Start());
    QTest::mouseClick(rig.window->radOn, Qt::LeftButton);
    QTest::mouseClick(rig.window->radOn, Qt::LeftButton);
    rig.window->radOn->setChecked(true);
    QCOMPARE(QString::fromUtf8(ReadAll(rig.LogPath())), StartBlock("2008-06-01 14:05:00"));
    // Off twice writes one stop banner.
    QTest::mouseClick(rig.window->radOff, Qt::LeftButton);
    rig.window->SelectLoggingOff();
    QCOMPARE(QString::fromUtf8(ReadAll(rig.LogPath())),
             StartBlock("2008-06-01 14:05:00") + StopBlock("2008-06-01 14:05:00"));
}

void TestWndMainLogging::fileVanishes_data() {
    QTest::addColumn<bool>("wholeFolder");
    QTest::newRow("file deleted") << false;
    QTest::newRow("its folder removed") << true;
}

void TestWndMainLogging::fileVanishes() {
    QFETCH(bool, wholeFolder);
    MainWindowRig rig;
    const QString logPath = rig.folders.Path(QStringLiteral("wind/WindData.csv"));
    QVERIFY(QDir().mkpath(QFileInfo(logPath).path()));
    QVERIFY(rig.Start({{QStringLiteral("WindDataFilePath:"), logPath}}));
    QTest::mouseClick(rig.window->radOn, Qt::LeftButton);
    QVERIFY(QFile::exists(logPath));
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
    if (wholeFolder)
        QVERIFY(QDir(QFileInfo(logPath).path()).removeRecursively());
    else
        QVERIFY(QFile::remove(logPath));
    // No tick may stack another message while one is up.
    QList<bool> tickingDuringMessage;
    rig.dialogs.onMessage = [&](const QString&) {
        tickingDuringMessage
            << rig.window->Station()->Output<WindLogOutput>()->LogTimer().isActive();
    };
    rig.window->Timer1_Action();
    QCOMPARE(tickingDuringMessage, (QList<bool>{false, false, false}));

    // The line, then the stop banner and its empty line: each write tells the user.
    QCOMPARE(rig.dialogs.messages, (QStringList{Failed, Failed, Failed}));
    QVERIFY(rig.window->radOff->isChecked());
    QVERIFY(!rig.window->Station()->Output<WindLogOutput>()->LogTimer().isActive());
    QVERIFY(!rig.window->Station()->Output<WindLogOutput>()->LogSensor());
    QVERIFY(!QFile::exists(logPath)); // writes never create the file
    QCOMPARE(QFileInfo::exists(QFileInfo(logPath).path()), !wholeFolder);
}

void TestWndMainLogging::folderMissingAtStart() {
    MainWindowRig rig;
    const QString unreachable = rig.folders.Path(QStringLiteral("gone/WindData.csv"));
    QVERIFY(rig.Start({{QStringLiteral("WindDataFilePath:"), unreachable}}));
    QTest::mouseClick(rig.window->radOn, Qt::LeftButton);
    // The first write fails and switches logging off: no banner, no header, no timer.
    QCOMPARE(rig.dialogs.messages, (QStringList{Failed, Failed, Failed}));
    QVERIFY(rig.window->radOff->isChecked());
    QVERIFY(!rig.window->Station()->Output<WindLogOutput>()->LogTimer().isActive());
    QVERIFY(!QFile::exists(unreachable));
}

void TestWndMainLogging::fifoAsLogFileIsRefused() {
    // A named pipe with no reader: opening it to write would wait for ever. It is refused as
    // a missing file is, and the reason shows on the logging buttons.
    MainWindowRig rig;
    const QString fifo = rig.folders.Path(QStringLiteral("WindData.fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QVERIFY(rig.Start({{QStringLiteral("WindDataFilePath:"), fifo}}));
    ::alarm(20); // a hang ends the test instead
    QTest::mouseClick(rig.window->radOn, Qt::LeftButton);
    ::alarm(0);
    QCOMPARE(rig.dialogs.messages, (QStringList{Failed, Failed, Failed}));
    QVERIFY(rig.window->radOff->isChecked());
    QVERIFY(!rig.window->Station()->Output<WindLogOutput>()->LogTimer().isActive());
    QVERIFY2(rig.window->GroupBox1->toolTip().contains(QStringLiteral("not a regular file")),
             qPrintable(rig.window->GroupBox1->toolTip()));
}

void TestWndMainLogging::firmwareErrorStopsLogging() {
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("AutoLogStart:"), QStringLiteral("True")}}));
    rig.window->Station()->Timer2()->stop();
    rig.board.write("Ventaro Interface Firmware 105\r\n");
    QTRY_VERIFY(
        rig.window->Station()->myWeatherData()->RawMessage().contains(QStringLiteral("105")));
    SetClock(rig, "14:05:06");
    for (int i = 0; i < 6; ++i)
        rig.window->Timer2_Action();
    QCOMPARE(rig.Reading(), QStringLiteral("Error: Firmware incompatibility"));

    // The run ended with its stop banner and the buttons show logging off, so closing writes
    // no second banner.
    QVERIFY(!rig.window->Station()->Output<WindLogOutput>()->LogTimer().isActive());
    QVERIFY(rig.window->radOff->isChecked());
    SetClock(rig, "14:07:00");
    rig.CloseAndSave();
    QCOMPARE(QString::fromUtf8(ReadAll(rig.LogPath())),
             StartBlock("2008-06-01 14:05:00") + StopBlock("2008-06-01 14:05:06"));
}

void TestWndMainLogging::closingStopsLogging() {
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("AutoLogStart:"), QStringLiteral("True")}}));
    QVERIFY(rig.window->radOn->isChecked());
    SetClock(rig, "14:09:00");
    rig.CloseAndSave();
    QCOMPARE(QString::fromUtf8(ReadAll(rig.LogPath())),
             StartBlock("2008-06-01 14:05:00") + StopBlock("2008-06-01 14:09:00"));
    QVERIFY(!rig.window->Station()->Output<WindLogOutput>()->LogTimer().isActive());
}

void TestWndMainLogging::revealOnClick_data() {
    QTest::addColumn<bool>("exists");
    QTest::newRow("existing log file is revealed") << true;
    QTest::newRow("no log file: nothing") << false;
}

void TestWndMainLogging::revealOnClick() {
    QFETCH(bool, exists);
    MainWindowRig rig;
    if (exists) {
        QFile file(rig.LogPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(rig.Start());
    QTest::mouseClick(rig.window->staWindSpeed, Qt::LeftButton);
    QCOMPARE(rig.desktop.calls,
             exists ? QStringList{QStringLiteral("reveal:") + rig.LogPath()} : QStringList());
    QVERIFY(rig.dialogs.messages.isEmpty());
}

QTEST_MAIN(TestWndMainLogging)
#include "tst_wndmain_logging.moc"
