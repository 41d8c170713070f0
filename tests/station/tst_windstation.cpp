// SPDX-License-Identifier: GPL-3.0-or-later
// The station core on its own, with no widgets: a pseudo-terminal board as the serial port,
// a real log file in a temporary folder and a real HTTP server on 127.0.0.1. The station's
// signals are recorded in the order they come, as a front end would see them.
#include "FixedClock.h"
#include "FixedSerialPorts.h"
#include "InstrumentLines.h"
#include "LocalHttpServer.h"
#include "PtyBoard.h"
#include "TempFolders.h"

#include "instrument/WeatherData.h"
#include "logging/WebPoster.h"
#include "logging/WebPostingOutput.h"
#include "logging/WindLogOutput.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "sensors/WindSpeedSensor.h"
#include "station/WindStation.h"

#include "UnwritableFolder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Line(int period, int vane, int firmware = 110) {
    return InstrumentLine(period, vane, firmware);
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One station's world: the settings' defaults with the log in a temporary folder, the board
// known by a link (so it can be unplugged and come back under the same name), a fixed clock,
// and every signal of the station written down as a front end would act on it.
struct StationRig {
    TempFolders folders;
    FixedClock clock;
    std::unique_ptr<PtyBoard> board = std::make_unique<PtyBoard>();
    QString link = folders.Path(QStringLiteral("ttyVentaro"));
    FixedSerialPorts ports{{link}};
    platform::ScopedSerialPorts scopedPorts{&ports};
    platform::ScopedClock scopedClock{&clock};
    WindStation station;
    QStringList events;
    QList<StationReading> readings;
    QList<StationMessage> outputMessages;

    StationRig() {
        QFile::link(board->slavePath(), link);
        PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(folders.Documents());
        settings::WebEnabled.Set(false); // no web page in these tests
        settings::SerialPortStr.Set(link);
        QObject::connect(&station, &WindStation::messageForUser, [this](const QString& text) {
            events << QStringLiteral("message: ") + text;
        });
        QObject::connect(&station, &WindStation::connectionChanged,
                         [this](WindStation::Connection, const QString& text) {
                             events << (text.isEmpty() ? QStringLiteral("live")
                                                       : QStringLiteral("label: ") + text);
                         });
        QObject::connect(&station, &WindStation::readingTaken,
                         [this](const StationReading& reading) { readings << reading; });
        QObject::connect(&station, &WindStation::outputMessage,
                         [this](const StationMessage& message) { outputMessages << message; });
        // The station keeps the logging state; a front end answers its requests by asking for
        // a start or a stop, which act only when they change the state.
        QObject::connect(&station, &WindStation::loggingOnRequested, [this] {
            events << QStringLiteral("logging on");
            SelectLogging(true);
        });
        QObject::connect(&station, &WindStation::loggingOffRequested, [this] {
            events << QStringLiteral("logging off");
            SelectLogging(false);
        });
    }

    void SelectLogging(bool on) {
        if (on)
            station.StartLogging();
        else
            station.Output<WindLogOutput>()->StopLogging();
    }

    QString LogPath() const { return settings::WindDataFilePath.Text(); }

    // Waits until the station has taken `count` readings in all.
    bool WaitForReadings(int count) {
        return QTest::qWaitFor([&] { return readings.size() >= count; });
    }

    // Runs watchdog ticks by hand (the timer is stopped so the clock cannot add its own).
    void Ticks(int count) {
        station.Timer2()->stop();
        for (int i = 0; i < count; ++i)
            station.Timer2_Action();
    }

    // The board pulled out: its device and its name go.
    void Unplug() {
        board->closeMaster();
        QFile::remove(link);
    }

    // A board plugged in again, as a new device behind the same name.
    void PlugIn() {
        board = std::make_unique<PtyBoard>();
        QFile::link(board->slavePath(), link);
    }
};

const QString TimedOut =
    QStringLiteral("message: Connection timed out.\nPlease check your Preferences.");
const QString LogFailed =
    QStringLiteral("message: Can't find/write log file, please fix this in Preferences");

} // namespace

class tst_WindStation : public QObject {
    Q_OBJECT
private slots:
    void connectLiveLoseReconnectKeepsStatistics();
    void noPortChosen();
    void portThatCannotBeOpened_data();
    void portThatCannotBeOpened();
    void boardPluggedInAfterAFailedStart();
    void readingsBeforeALossAreLogged();
    void firmwareBanner();
    void timeOut_data();
    void timeOut();
    void unplugWhileTimedOutMessageIsUp_data();
    void unplugWhileTimedOutMessageIsUp();
    void silentBoardSaysNoDataAndRecovers();
    void boardLookedForFromTheMessage_data();
    void boardLookedForFromTheMessage();
    void alarmLatchesSendsAAndResets();
    void logTickWritesOneLinePerInterval();
    void logFailureCascade();
    void postsLiveDisplayAndSummary();
    void noLineOrSummaryWithoutReadings_data();
    void noLineOrSummaryWithoutReadings();
    void firmwareErrorWithLoggingOffWritesNothing();
    void liveDisplayIntervalReadAtEveryStart();
    void logPathThatIsNotARegularFile_data();
    void logPathThatIsNotARegularFile();
    void logRetriedUntilWritable_data();
    void logRetriedUntilWritable();
    void liveFiguresWhetherOrNotHistoryRecords_data();
    void liveFiguresWhetherOrNotHistoryRecords();
    void outputsFoundByTheirType();
};

// The live figures are the station's: every accepted reading counts in m/s, whatever the
// read-out's unit and whether or not the history records; outputs read the history's file by
// its path, which is empty while it is off.
void tst_WindStation::liveFiguresWhetherOrNotHistoryRecords_data() {
    QTest::addColumn<bool>("history");
    QTest::addColumn<QString>("units");
    QTest::newRow("history off, knots") << false << QStringLiteral("Knots");
    QTest::newRow("history on, m/s") << true << QStringLiteral("M/S");
}

void tst_WindStation::liveFiguresWhetherOrNotHistoryRecords() {
    QFETCH(bool, history);
    QFETCH(QString, units);
    StationRig rig;
    platform::ScopedFolders scopedFolders(&rig.folders); // the history file in the test's folder
    settings::Units.Set(units);
    if (history)
        rig.station.StartHistory();
    QCOMPARE(rig.station.Figures().readings10, 0);
    rig.station.Init(0);
    rig.board->write(Line(250, 50) + Line(250, 50) + Line(250, 50));
    QVERIFY(rig.WaitForReadings(3));

    const WindFigures f = rig.station.Figures();
    QCOMPARE(f.readings10, 3);
    const StationReading& last = rig.readings.last();
    QVERIFY(f.mean2 && std::abs(*f.mean2 - last.speed / last.unitsPerMps) < 1e-9);
    QVERIFY(f.direction && std::abs(*f.direction - last.directionDegrees) < 1e-6);
    QCOMPARE(rig.station.HistoryPath().isEmpty(), !history);
    if (history)
        QCOMPARE(rig.station.HistoryPath(), WindStation::DefaultHistoryPath());
    rig.station.StopHistory();
    QVERIFY(rig.station.HistoryPath().isEmpty());
    QCOMPARE(rig.station.Figures().readings10, 3);
}

// A front end reaches each output by its type, the wind log first and web posting last.
void tst_WindStation::outputsFoundByTheirType() {
    StationRig rig;
    WindLogOutput* log = rig.station.Output<WindLogOutput>();
    WebPostingOutput* posting = rig.station.Output<WebPostingOutput>();
    QVERIFY(log && posting);
    QCOMPARE(log->OutputName(), QStringLiteral("wind log"));
    QCOMPARE(posting->OutputName(), QStringLiteral("web posting"));
    QStringList health;
    for (const OutputHealth& output : rig.station.OutputsHealth())
        health << output.name;
    QCOMPARE(health.first(), QStringLiteral("wind log"));
    QCOMPARE(health.last(), QStringLiteral("web posting"));
}

void tst_WindStation::connectLiveLoseReconnectKeepsStatistics() {
    StationRig rig;
    QSignalSpy states(&rig.station, &WindStation::connectionChanged);
    rig.station.Init(0);
    QCOMPARE(rig.station.State(), WindStation::Connection::Connecting);
    QVERIFY(rig.station.Timer2()->isActive());
    QCOMPARE(rig.events, QStringList{QStringLiteral("label: Connecting")});

    rig.board->write(Line(125, 50) + Line(250, 50));
    QVERIFY(rig.WaitForReadings(2));
    QCOMPARE(rig.station.State(), WindStation::Connection::Live);
    QVERIFY(!rig.station.Timer2()->isActive());
    QCOMPARE(rig.readings.last().speed, 10.0);
    QCOMPARE(rig.readings.last().maxSpeed, 20.0);
    QCOMPARE(rig.readings.last().units, QStringLiteral("MPH"));
    QCOMPARE(rig.readings.last().directionText, QStringLiteral("N"));

    rig.Unplug();
    QTRY_COMPARE(rig.station.State(), WindStation::Connection::Lost);
    QCOMPARE(rig.events.last(), QStringLiteral("label: Connection Lost"));
    QVERIFY(!rig.station.Timer2()->isActive());

    rig.PlugIn();
    QTRY_COMPARE_WITH_TIMEOUT(rig.station.State(), WindStation::Connection::Connecting,
                              3 * WindStation::ReconnectPollMs);
    rig.board->write(Line(500, 50));
    QVERIFY(rig.WaitForReadings(3));
    QCOMPARE(rig.station.State(), WindStation::Connection::Live);
    // The statistics survived the unplug.
    QCOMPARE(rig.readings.last().speed, 5.0);
    QCOMPARE(rig.readings.last().maxSpeed, 20.0);
    QCOMPARE(rig.readings.last().minSpeed, 5.0);
    // No message along the way.
    for (const QString& event : rig.events)
        QVERIFY2(!event.startsWith(QLatin1String("message")), qPrintable(event));
    QList<WindStation::Connection> seen;
    for (const auto& arguments : states)
        seen << arguments.at(0).value<WindStation::Connection>();
    QCOMPARE(seen, (QList<WindStation::Connection>{
                       WindStation::Connection::Connecting, WindStation::Connection::Live,
                       WindStation::Connection::Lost, WindStation::Connection::Connecting,
                       WindStation::Connection::Live}));
}

void tst_WindStation::noPortChosen() {
    StationRig rig;
    rig.station.Init(-1);
    QCOMPARE(rig.station.State(), WindStation::Connection::NoBoard);
    QCOMPARE(rig.events.last(),
             QStringLiteral("message: Previous USB Ventaro Interface Board not found, please "
                            "make sure it is plugged in and then set up in your preferences."));
    QVERIFY(!rig.station.Timer2()->isActive());
}

void tst_WindStation::portThatCannotBeOpened_data() {
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unplugged") << "gone"
                               << "The port is gone: the board is unplugged or its device no "
                                  "longer exists.";
    QTest::newRow("no permission")
        << "permission"
        << "You have no permission to use the port: join the \"dialout\" group (sudo usermod "
           "-aG dialout $USER), then log in again.";
    // A device that is no serial port: only what the system said about it, no guess.
    QTest::newRow("not a serial port") << "not a port" << QString::fromLocal8Bit(strerror(ENOTTY));
}

void tst_WindStation::portThatCannotBeOpened() {
    QFETCH(QString, why);
    QFETCH(QString, reason);
    StationRig rig;
    if (why == QLatin1String("gone")) {
        rig.Unplug();
    } else if (why == QLatin1String("not a port")) {
        QVERIFY(QFile::remove(rig.link));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), rig.link));
    } else {
        if (::geteuid() == 0)
            QSKIP("root may open any device");
        QVERIFY(QFile::setPermissions(rig.board->slavePath(), QFile::ReadOwner));
    }
    rig.station.Init(0);
    QCOMPARE(rig.events,
             (QStringList{QStringLiteral("message: Connection Failed: Serial Port could not be "
                                         "opened.\n") +
                              reason,
                          QStringLiteral("label: Connection Failed")}));
    QCOMPARE(rig.station.State(), WindStation::Connection::Failed);
}

void tst_WindStation::boardPluggedInAfterAFailedStart() {
    StationRig rig;
    settings::AutoLogStart.Set(true);
    rig.Unplug();
    rig.station.Init(0);
    QCOMPARE(rig.station.State(), WindStation::Connection::Failed);
    QVERIFY(!rig.station.Output<WindLogOutput>()->Ticking());

    // Looked for every two seconds; connects when it comes, and logs as set.
    rig.PlugIn();
    QTRY_COMPARE_WITH_TIMEOUT(rig.station.State(), WindStation::Connection::Connecting,
                              3 * WindStation::ReconnectPollMs);
    QVERIFY(rig.station.Output<WindLogOutput>()->Ticking());
    rig.board->write(Line(250, 50));
    QVERIFY(rig.WaitForReadings(1));
    QCOMPARE(rig.station.State(), WindStation::Connection::Live);
}

void tst_WindStation::readingsBeforeALossAreLogged() {
    StationRig rig;
    rig.station.Init(0);
    rig.SelectLogging(true);
    rig.board->write(Line(250, 50));
    QVERIFY(rig.WaitForReadings(1));
    rig.Unplug();
    QTRY_COMPARE(rig.station.State(), WindStation::Connection::Lost);
    // The interval measured wind before the board went: its line is written at the tick.
    rig.station.Output<WindLogOutput>()->Timer1_Action();
    QVERIFY(ReadAll(rig.LogPath()).endsWith(",10.0,10.0,10.0,10.0,N,0\n"));
    // An interval without a reading leaves a gap rather than a line of calm wind; logging
    // stays on.
    const QByteArray before = ReadAll(rig.LogPath());
    rig.station.Output<WindLogOutput>()->Timer1_Action();
    QCOMPARE(ReadAll(rig.LogPath()), before);
    QVERIFY(rig.station.Output<WindLogOutput>()->Ticking());

    // Back again: the next interval holds only readings taken since.
    rig.PlugIn();
    QTRY_COMPARE_WITH_TIMEOUT(rig.station.State(), WindStation::Connection::Connecting,
                              3 * WindStation::ReconnectPollMs);
    rig.board->write(Line(125, 50));
    QVERIFY(rig.WaitForReadings(2));
    rig.station.Output<WindLogOutput>()->Timer1_Action();
    QVERIFY(ReadAll(rig.LogPath()).endsWith(",20.0,20.0,20.0,20.0,N,0\n"));
}

void tst_WindStation::firmwareBanner() {
    StationRig rig;
    settings::AutoLogStart.Set(true);
    rig.station.Init(0);
    QVERIFY(rig.station.Output<WindLogOutput>()->Ticking());
    rig.board->write("Ventaro Multi firmware version 105\r\n");
    QTRY_VERIFY(rig.station.RawMessage().contains(QLatin1Char(' ')));
    rig.events.clear();

    rig.Ticks(5);
    QCOMPARE(rig.station.State(), WindStation::Connection::Connecting);
    rig.Ticks(1);
    QCOMPARE(rig.station.State(), WindStation::Connection::FirmwareError);
    QCOMPARE(rig.events.first(), QStringLiteral("label: Error: Firmware incompatibility"));
    QVERIFY(rig.events.last().startsWith(
        QStringLiteral("message: Firmware Error: Firmware version 105 found.\n")));
    QVERIFY(!rig.station.myWeatherData()->isOpen());
    // The log's stop banner marks where the old board was found.
    QVERIFY(!rig.station.Output<WindLogOutput>()->Ticking());
    QVERIFY(ReadAll(rig.LogPath()).contains("***** Logging Stopped 2008-06-01 14:05:00 *****"));
}

void tst_WindStation::timeOut_data() {
    QTest::addColumn<bool>("readingDuringMessage");
    QTest::newRow("silent board: failed to connect") << false;
    QTest::newRow("reading while the message is up keeps its label") << true;
}

void tst_WindStation::timeOut() {
    QFETCH(bool, readingDuringMessage);
    StationRig rig;
    rig.station.Init(0);
    if (readingDuringMessage) {
        // A front end's message box runs an event loop: a reading arrives meanwhile.
        QObject::connect(&rig.station, &WindStation::messageForUser, [&rig] {
            rig.board->write(Line(250, 50));
            QVERIFY(rig.WaitForReadings(1));
        });
    }
    rig.events.clear();
    rig.Ticks(10);
    QCOMPARE(rig.events, QStringList());
    rig.Ticks(1);
    // A reading that came while the message was up is not covered by the failure text.
    const QStringList expected{TimedOut, readingDuringMessage
                                             ? QStringLiteral("live")
                                             : QStringLiteral("label: Failed to Connect!")};
    QCOMPARE(rig.events.mid(rig.events.size() - expected.size()), expected);
    // The port stays open: a board that starts late still gets through.
    QVERIFY(rig.station.myWeatherData()->isOpen());
}

void tst_WindStation::unplugWhileTimedOutMessageIsUp_data() {
    QTest::addColumn<bool>("replug");
    QTest::newRow("pulled out while the box is up: lost") << false;
    QTest::newRow("pulled out and plugged in again while the box is up: a new attempt") << true;
}

void tst_WindStation::unplugWhileTimedOutMessageIsUp() {
    QFETCH(bool, replug);
    StationRig rig;
    settings::AutoLogStart.Set(true);
    rig.station.Init(0);
    QVERIFY(rig.station.Output<WindLogOutput>()->Ticking());
    // The board is pulled out while the time-out message is up (its box runs an event loop),
    // and may come back before the box is answered.
    bool reconnected = false;
    QObject::connect(&rig.station, &WindStation::messageForUser, [&rig, &reconnected, replug] {
        rig.Unplug();
        QTRY_COMPARE(rig.station.State(), WindStation::Connection::Lost);
        if (!replug)
            return;
        rig.PlugIn();
        reconnected = QTest::qWaitFor(
            [&rig] { return rig.station.State() == WindStation::Connection::Connecting; },
            3 * WindStation::ReconnectPollMs);
    });
    rig.Ticks(11);
    QVERIFY(!rig.events.contains(QStringLiteral("label: Failed to Connect!")));
    if (replug) {
        // The attempt that timed out is over; the new one is watched on its own.
        QVERIFY(reconnected);
        QCOMPARE(rig.station.State(), WindStation::Connection::Connecting);
        QCOMPARE(rig.events.last(), QStringLiteral("label: Connecting"));
        QVERIFY(rig.station.Timer2()->isActive());
        rig.board->write(Line(250, 50));
        QVERIFY(rig.WaitForReadings(1));
        QCOMPARE(rig.station.State(), WindStation::Connection::Live);
        return;
    }
    // What counts is whether the attempt is still the same: the board is gone, not timed out.
    QCOMPARE(rig.station.State(), WindStation::Connection::Lost);
    QCOMPARE(rig.events.last(), QStringLiteral("label: Connection Lost"));
    // And it is looked for, to come back as after any unplug.
    rig.PlugIn();
    QTRY_COMPARE_WITH_TIMEOUT(rig.station.State(), WindStation::Connection::Connecting,
                              3 * WindStation::ReconnectPollMs);
}

void tst_WindStation::silentBoardSaysNoDataAndRecovers() {
    StationRig rig;
    QList<WindStation::Connection> seen;
    QStringList texts;
    QObject::connect(&rig.station, &WindStation::connectionChanged,
                     [&](WindStation::Connection state, const QString& text) {
                         seen << state;
                         texts << text;
                     });
    rig.station.Init(0);
    rig.board->write(Line(250, 50));
    QVERIFY(rig.WaitForReadings(1));
    QCOMPARE(rig.station.State(), WindStation::Connection::Live);

    // Just under the limit nothing changes; at it, the station says there is no data, once,
    // and leaves the reading label as it is.
    rig.clock.now = rig.clock.now.addMSecs(WindStation::SilentAfterMs - 1);
    rig.station.Silence_Check();
    QCOMPARE(rig.station.State(), WindStation::Connection::Live);
    rig.clock.now = rig.clock.now.addMSecs(1);
    QTRY_COMPARE(rig.station.State(), WindStation::Connection::Silent);
    rig.clock.now = rig.clock.now.addSecs(30);
    rig.station.Silence_Check();
    QCOMPARE(seen.count(WindStation::Connection::Silent), 1);
    QCOMPARE(texts.last(), QString());
    QCOMPARE(StationState::Key(rig.station.State()), QStringLiteral("no data"));
    QVERIFY(rig.station.myWeatherData()->isOpen());

    // Lines again: live again by itself, and silent again after another quiet spell.
    rig.board->write(Line(125, 50));
    QVERIFY(rig.WaitForReadings(2));
    QCOMPARE(rig.station.State(), WindStation::Connection::Live);
    QCOMPARE(rig.readings.last().speed, 20.0);
    rig.clock.now = rig.clock.now.addMSecs(WindStation::SilentAfterMs);
    QTRY_COMPARE(rig.station.State(), WindStation::Connection::Silent);
    QCOMPARE(seen, (QList<WindStation::Connection>{
                       WindStation::Connection::Connecting, WindStation::Connection::Live,
                       WindStation::Connection::Silent, WindStation::Connection::Live,
                       WindStation::Connection::Silent}));

    // A board that is pulled out is lost, never silent.
    rig.Unplug();
    QTRY_COMPARE(rig.station.State(), WindStation::Connection::Lost);
    rig.clock.now = rig.clock.now.addSecs(60);
    rig.station.Silence_Check();
    QCOMPARE(rig.station.State(), WindStation::Connection::Lost);
}

void tst_WindStation::boardLookedForFromTheMessage_data() {
    QTest::addColumn<bool>("portFound"); // false: the saved port is missing at start
    QTest::newRow("saved port missing at start") << false;
    QTest::newRow("port that cannot be opened") << true;
}

void tst_WindStation::boardLookedForFromTheMessage() {
    QFETCH(bool, portFound);
    StationRig rig;
    settings::AutoLogStart.Set(true);
    rig.Unplug();
    // The board comes while the message is still up: it is looked for from the moment the
    // message is raised, not only once it is dismissed.
    bool connectedDuringMessage = false;
    QObject::connect(&rig.station, &WindStation::messageForUser, [&] {
        rig.PlugIn();
        connectedDuringMessage = QTest::qWaitFor(
            [&] { return rig.station.State() == WindStation::Connection::Connecting; },
            3 * WindStation::ReconnectPollMs);
    });
    rig.station.Init(portFound ? 0 : -1);
    QVERIFY(connectedDuringMessage);
    QCOMPARE(rig.station.State(), WindStation::Connection::Connecting);
    // Logging starts as set once the board is there.
    QVERIFY(rig.station.Output<WindLogOutput>()->Ticking());
    rig.board->write(Line(250, 50));
    QVERIFY(rig.WaitForReadings(1));
    QCOMPARE(rig.station.State(), WindStation::Connection::Live);
}

void tst_WindStation::alarmLatchesSendsAAndResets() {
    StationRig rig;
    settings::AlarmSpeed.Set(QStringLiteral("15"));
    QSignalSpy alarm(&rig.station, &WindStation::alarmChanged);
    rig.station.Init(0);
    rig.board->write(Line(250, 50) + Line(125, 50) + Line(500, 50));
    QVERIFY(rig.WaitForReadings(3));
    QCOMPARE(alarm.count(), 1);
    QVERIFY(rig.station.AlarmLatched());
    // Latched: "A" with every line from the one that passed the alarm speed.
    QVERIFY(rig.board->waitForReceived("AA"));

    rig.station.ResetDisplays();
    QVERIFY(rig.board->waitForReceived("AAF"));
    QVERIFY(!rig.station.AlarmLatched());
    QCOMPARE(alarm.count(), 2);
    QCOMPARE(alarm.last().at(0).toBool(), false);

    // A new set-up starts without an alarm.
    rig.board->write(Line(125, 50));
    QVERIFY(rig.WaitForReadings(4));
    QVERIFY(rig.station.AlarmLatched());
    rig.station.Init(0);
    QVERIFY(!rig.station.AlarmLatched());
}

void tst_WindStation::logTickWritesOneLinePerInterval() {
    StationRig rig;
    settings::DirAdjustVal.Set(QStringLiteral("23"));
    QSignalSpy written(&rig.station, &WindStation::logLineWritten);
    rig.station.Init(0);
    rig.SelectLogging(true);
    QCOMPARE(rig.station.Output<WindLogOutput>()->LogTimer().interval(), 3 * 60 * 1000);
    rig.board->write(Line(250, 50) + Line(125, 50));
    QVERIFY(rig.WaitForReadings(2));
    rig.clock.now = rig.clock.now.addSecs(180);
    rig.station.Output<WindLogOutput>()->Timer1_Action();
    rig.SelectLogging(false);

    QCOMPARE(QString::fromUtf8(ReadAll(rig.LogPath())),
             QStringLiteral("\n***** Logging Started 2008-06-01 14:05:00 Units = MPH  Log "
                            "Interval = 3 min.  Averaging Method = Arithmetic Mean *****\n"
                            "CurrentDateTime,CurrentSpeed,AverageSpeed,MaxSpeed,MinSpeed,"
                            "DirectionText,DirectionDegrees\n"
                            "2008-06-01 14:08:00,20.0,15.0,20.0,10.0,N/NE,23\n"
                            "***** Logging Stopped 2008-06-01 14:08:00 *****\n\n"));
    QCOMPARE(written.count(), 1);
    QVERIFY(!rig.station.Output<WindLogOutput>()->Ticking());
}

void tst_WindStation::logFailureCascade() {
    StationRig rig;
    rig.station.Init(0);
    rig.SelectLogging(true);
    QVERIFY(rig.station.Output<WindLogOutput>()->Ticking());
    rig.board->write(Line(250, 50));
    QVERIFY(rig.WaitForReadings(1));
    // The log file goes away (its folder removed).
    QVERIFY(QDir(QFileInfo(rig.LogPath()).absolutePath()).removeRecursively());
    rig.events.clear();
    rig.station.Output<WindLogOutput>()->Timer1_Action();
    // The tick's line fails: the user is told, logging off is asked for, and the stop banner
    // and its blank line fail in turn, each told once.
    QCOMPARE(rig.events, (QStringList{LogFailed, QStringLiteral("logging off"), LogFailed,
                                      QStringLiteral("logging off"), LogFailed,
                                      QStringLiteral("logging off")}));
    QVERIFY(!rig.station.Output<WindLogOutput>()->Ticking());
}

void tst_WindStation::postsLiveDisplayAndSummary() {
    LocalHttpServer server;
    StationRig rig;
    settings::PostInternet.Set(true);
    settings::AutoLogStart.Set(true);
    settings::LiveDisplayInterval.Set(QStringLiteral("2"));
    settings::LiveDisplayURL.Set(server.Url(QStringLiteral("/live")));
    settings::Url.Set(server.Url(QStringLiteral("/log")));
    rig.station.Init(0);
    QCOMPARE(rig.events.mid(0, 2),
             (QStringList{QStringLiteral("label: Connecting"), QStringLiteral("logging on")}));
    QCOMPARE(rig.station.Output<WebPostingOutput>()->LiveDisplayEvery(), 2);
    rig.board->write(Line(250, 50) + Line(250, 50) + Line(250, 50));
    QVERIFY(rig.WaitForReadings(3));
    QTRY_COMPARE(server.Requests().size(), 1);
    QCOMPARE(server.Requests().at(0).target,
             QByteArray("/live?currentspeed=10.0&directiontext=N&directiondegrees=0"
                        "&units=MPH&status=1"));
    rig.station.Output<WindLogOutput>()->Timer1_Action();
    QTRY_COMPARE(server.Requests().size(), 2);
    QCOMPARE(server.Requests().at(1).target,
             QByteArray("/log?currentspeed=10.0&averagespeed=10.0&maxspeed=10.0&minspeed=10.0"
                        "&directiontext=N&directiondegrees=0"));
}

void tst_WindStation::noLineOrSummaryWithoutReadings_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("connecting") << "connecting";
    QTest::newRow("after a time-out") << "timed out";
    QTest::newRow("after a firmware error") << "firmware";
    QTest::newRow("a board gone quiet with its port open") << "quiet";
}

void tst_WindStation::noLineOrSummaryWithoutReadings() {
    QFETCH(QString, state);
    LocalHttpServer server;
    StationRig rig;
    settings::PostInternet.Set(true);
    settings::Url.Set(server.Url(QStringLiteral("/log")));
    rig.station.Init(0);
    if (state == QLatin1String("timed out")) {
        rig.Ticks(11);
        QCOMPARE(rig.station.State(), WindStation::Connection::TimedOut);
    } else if (state == QLatin1String("firmware")) {
        rig.board->write("Ventaro Multi firmware version 105\r\n");
        QTRY_VERIFY(rig.station.RawMessage().contains(QLatin1Char(' ')));
        rig.Ticks(6);
        QCOMPARE(rig.station.State(), WindStation::Connection::FirmwareError);
    }
    rig.SelectLogging(true);
    if (state == QLatin1String("quiet")) {
        // One interval with a reading, then one without.
        rig.board->write(Line(250, 50));
        QVERIFY(rig.WaitForReadings(1));
        rig.station.Output<WindLogOutput>()->Timer1_Action();
        QVERIFY(ReadAll(rig.LogPath()).endsWith(",10.0,10.0,10.0,10.0,N,0\n"));
        QTRY_COMPARE(server.Requests().size(), 1); // that interval's summary
    }
    const QByteArray before = ReadAll(rig.LogPath());
    const int postsBefore = int(server.Requests().size());
    rig.station.Output<WindLogOutput>()->Timer1_Action();

    // Nothing was measured: no line of calm wind, and no summary.
    QCOMPARE(ReadAll(rig.LogPath()), before);
    rig.station.Output<WebPostingOutput>()->Poster().Get(server.Url(QStringLiteral("/settled")));
    QTRY_VERIFY(!server.Requests().isEmpty() &&
                server.Requests().constLast().target == QByteArray("/settled"));
    QCOMPARE(int(server.Requests().size()), postsBefore + 1);
    QVERIFY(rig.station.Output<WindLogOutput>()->Ticking());
}

void tst_WindStation::firmwareErrorWithLoggingOffWritesNothing() {
    // No run is going: nothing to stop, so no stop banner and no message about the log file
    // (there is none yet); only the firmware's own message.
    StationRig rig;
    rig.station.Init(0);
    rig.board->write("Ventaro Multi firmware version 105\r\n");
    QTRY_VERIFY(rig.station.RawMessage().contains(QLatin1Char(' ')));
    rig.events.clear();
    rig.Ticks(6);
    QCOMPARE(rig.station.State(), WindStation::Connection::FirmwareError);
    QCOMPARE(rig.events.size(), 2);
    QCOMPARE(rig.events.first(), QStringLiteral("label: Error: Firmware incompatibility"));
    QVERIFY(rig.events.last().startsWith(QStringLiteral("message: Firmware Error: ")));
    QVERIFY(!QFile::exists(rig.LogPath()));

    // Again on a log file that exists (a run that ended earlier): it stays as it was.
    rig.SelectLogging(true);
    rig.SelectLogging(false);
    const QByteArray before = ReadAll(rig.LogPath());
    rig.station.Init(0);
    rig.board->write("Ventaro Multi firmware version 105\r\n");
    QTRY_VERIFY(rig.station.RawMessage().contains(QLatin1Char(' ')));
    rig.Ticks(6);
    QCOMPARE(rig.station.State(), WindStation::Connection::FirmwareError);
    QCOMPARE(ReadAll(rig.LogPath()), before);
    QCOMPARE(before.count("***** Logging Stopped "), 1);
}

void tst_WindStation::liveDisplayIntervalReadAtEveryStart() {
    // Logging started by hand, not by AutoLogStart: the live display still posts.
    LocalHttpServer server;
    StationRig rig;
    settings::PostInternet.Set(true);
    settings::LiveDisplayInterval.Set(QStringLiteral("1"));
    settings::LiveDisplayURL.Set(server.Url(QStringLiteral("/live")));
    rig.station.Init(0);
    QCOMPARE(rig.station.Output<WebPostingOutput>()->LiveDisplayEvery(), 0);
    rig.SelectLogging(true);
    QCOMPARE(rig.station.Output<WebPostingOutput>()->LiveDisplayEvery(), 1);
    rig.board->write(Line(250, 50));
    QVERIFY(rig.WaitForReadings(1));
    QTRY_COMPARE(server.Requests().size(), 1);
    QVERIFY(server.Requests().at(0).target.startsWith("/live?currentspeed=10.0&"));

    // A later start reads the setting as it is then.
    rig.SelectLogging(false);
    settings::LiveDisplayInterval.Set(QStringLiteral("Off"));
    rig.SelectLogging(true);
    QCOMPARE(rig.station.Output<WebPostingOutput>()->LiveDisplayEvery(), 0);
}

void tst_WindStation::logPathThatIsNotARegularFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO with no reader") << "fifo";
    QTest::newRow("a FIFO with a reader") << "fifo with reader";
    QTest::newRow("a folder") << "folder";
}

void tst_WindStation::logPathThatIsNotARegularFile() {
    QFETCH(QString, kind);
    StationRig rig;
    const QString path = rig.folders.Path(QStringLiteral("WindData.csv"));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    int reader = -1;
    if (kind == QLatin1String("fifo with reader")) {
        reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
    }
    settings::WindDataFilePath.Set(path);
    rig.station.Init(0);
    rig.events.clear();

    // An open() that waits for a reader would never return: the test is ended instead.
    ::alarm(20);
    rig.SelectLogging(true);
    ::alarm(0);

    // Refused through the described path: the first write fails, logging is turned off, and
    // its stop banner fails in turn; the reason is said once.
    QCOMPARE(rig.events, (QStringList{LogFailed, QStringLiteral("logging off"), LogFailed,
                                      QStringLiteral("logging off"), LogFailed,
                                      QStringLiteral("logging off")}));
    QVERIFY(!rig.station.Output<WindLogOutput>()->Logging());
    QVERIFY(!rig.station.Output<WindLogOutput>()->Ticking());
    QCOMPARE(rig.outputMessages.size(), 1);
    QCOMPARE(rig.outputMessages.at(0).kind, StationMessage::Kind::Error);
    QVERIFY2(rig.outputMessages.at(0).text.contains(QStringLiteral("not a regular file")),
             qPrintable(rig.outputMessages.at(0).text));
    if (reader >= 0) {
        char buffer[64];
        QCOMPARE(::read(reader, buffer, sizeof buffer), ssize_t(0)); // nothing went into it
        ::close(reader);
    }
}

void tst_WindStation::logRetriedUntilWritable_data() {
    QTest::addColumn<QString>("trouble");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("unwritable folder") << "unwritable";
    QTest::newRow("disk full (/dev/full)") << "full";
}

void tst_WindStation::logRetriedUntilWritable() {
    QFETCH(QString, trouble);
    StationRig rig;
    rig.station.Output<WindLogOutput>()->SetRetryAfterFailure(50);
    const QString folder = rig.folders.Path(QStringLiteral("wind"));
    const QString path = folder + QStringLiteral("/WindData.csv");
    settings::WindDataFilePath.Set(path);
    std::optional<UnwritableFolder> locked;
    if (trouble != QLatin1String("missing"))
        QVERIFY(QDir().mkpath(folder));
    if (trouble == QLatin1String("unwritable")) {
        locked.emplace(folder);
        if (!locked->ok)
            QSKIP("cannot make a folder unwritable here");
    } else if (trouble == QLatin1String("full")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
    }
    rig.station.Init(0);
    rig.events.clear();
    rig.SelectLogging(true);

    // Said once, with the reason; logging stays wanted and waits for the file.
    QVERIFY(rig.station.Output<WindLogOutput>()->Logging());
    QVERIFY(!rig.station.Output<WindLogOutput>()->Ticking());
    QCOMPARE(rig.outputMessages.size(), 1);
    QCOMPARE(rig.outputMessages.at(0).kind, StationMessage::Kind::Error);
    QVERIFY2(rig.outputMessages.at(0).text.contains(QStringLiteral("tries again")),
             qPrintable(rig.outputMessages.at(0).text));
    // Several retries go by without a word.
    const quint64 failures = rig.station.Output<WindLogOutput>()->Health().failures;
    QTRY_VERIFY(rig.station.Output<WindLogOutput>()->Health().failures >= failures + 3);
    QCOMPARE(rig.outputMessages.size(), 1);
    QCOMPARE(rig.events, QStringList());
    QVERIFY(rig.station.Output<WindLogOutput>()->Logging());

    // The trouble is mended: logging resumes with a new start block, and says so.
    if (trouble == QLatin1String("missing"))
        QVERIFY(QDir().mkpath(folder));
    else if (trouble == QLatin1String("unwritable"))
        locked.reset();
    else
        QVERIFY(QFile::remove(path));
    QTRY_VERIFY(rig.station.Output<WindLogOutput>()->Ticking());
    QCOMPARE(rig.outputMessages.size(), 2);
    QCOMPARE(rig.outputMessages.at(1).kind, StationMessage::Kind::Recovery);
    QVERIFY(ReadAll(path).startsWith("\n***** Logging Started 2008-06-01 14:05:00 Units = MPH"));
    rig.board->write(Line(250, 50));
    QVERIFY(rig.WaitForReadings(1));
    rig.station.Output<WindLogOutput>()->Timer1_Action();
    rig.SelectLogging(false);
    QVERIFY(ReadAll(path).endsWith(",10.0,10.0,10.0,10.0,N,0\n"
                                   "***** Logging Stopped 2008-06-01 14:05:00 *****\n\n"));
    QCOMPARE(rig.events, QStringList{QStringLiteral("live")}); // no box, no request for off
}

QTEST_GUILESS_MAIN(tst_WindStation)
#include "tst_windstation.moc"
