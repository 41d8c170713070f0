// SPDX-License-Identifier: GPL-3.0-or-later
// The real ventaro-service in a child process, with no display and no Qt platform plugin
// named, against a pseudo-terminal board known by a link (so it can be unplugged and plugged in
// again): the wind log's exact lines, live and summary posts reaching a local server, unplug
// and return, wrong firmware, no board at start, its command line, its answers to bad
// preferences (a clear message, an exit code, nothing written), a second instance, and an
// orderly stop on a signal.
#include "../mqtt/BrokerRig.h"
#include "ChildProfile.h"
#include "InstrumentLines.h"
#include "LocalHttpServer.h"
#include "PtyBoard.h"

#include "logging/PostUrls.h"
#include "platform/Vendor.h"
#include "platform/Version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Line(int period, int vane, int firmware = 110) {
    return InstrumentLine(period, vane, firmware);
}

// The journal lines of a run, one entry each.
QList<QByteArray> JournalLines(const QByteArray& err) {
    QList<QByteArray> lines = err.split('\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// A profile of its own for one run. The board's port is a link in it (`port`), listed as the
// window lists a simulated board.
struct Profile : ChildProfile {
    QString port = root.filePath(QStringLiteral("ttyVentaro"));

    // Points the port at `board` (plugged in).
    bool Plug(const PtyBoard& board) const {
        QFile::remove(port);
        return QFile::link(board.slavePath(), port);
    }
    // Preferences naming the port, with `more` lines after it. The web page on a port of the
    // system's choosing on this computer only, so services in parallel tests never meet.
    bool WritePrefs(const QByteArray& more = QByteArray()) const {
        return WriteAll(prefsPath, "SerialPortStr:\t" + QFile::encodeName(port) +
                                       "\nWebPort:\t0\nWebBind:\t127.0.0.1\n" + more);
    }

    // Every file in the configuration folder with its bytes, to show nothing was written.
    QMap<QString, QByteArray> ConfigFiles() const {
        QMap<QString, QByteArray> files;
        const QStringList names = QDir(config).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : names)
            files.insert(name, ReadAll(QDir(config).filePath(name)));
        return files;
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = ChildProfile::Environment(port);
        // No display and no platform plugin: the service must not need one.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        return env;
    }
};

// Why "other" users (such as nobody) cannot run `path`: a folder above it they may not enter, or
// the file itself; empty when they can.
QString WhyOthersCannotRun(const QString& path) {
    QFileInfo at(path);
    if (!(at.permissions() & QFileDevice::ExeOther))
        return QStringLiteral("%1 is not executable by other users").arg(path);
    for (QDir folder = at.absoluteDir();; folder.cdUp()) {
        struct stat info {};
        if (::stat(QFile::encodeName(folder.absolutePath()).constData(), &info) != 0 ||
            !(info.st_mode & S_IXOTH))
            return QStringLiteral("other users may not enter %1").arg(folder.absolutePath());
        if (folder.isRoot())
            return QString();
    }
}

// One run of the service, its two outputs kept as they arrive. Its error output goes where
// systemd would send it, to a stream named in JOURNAL_STREAM (here a file), so its lines carry
// the journal's priority prefixes.
struct ServiceRun {
    QProcess process;
    QByteArray out;
    QByteArray err;
    QTemporaryDir journalFolder;
    QString journal = journalFolder.filePath(QStringLiteral("journal"));

    void Start(const Profile& profile, const QStringList& arguments,
               const QString& program = QStringLiteral(VENTARO_SERVICE)) {
        QProcessEnvironment env = profile.Environment();
        if (WriteAll(journal, QByteArray())) {
            struct stat status {};
            if (::stat(QFile::encodeName(journal).constData(), &status) == 0)
                env.insert(QStringLiteral("JOURNAL_STREAM"), QStringLiteral("%1:%2")
                                                                 .arg(qulonglong(status.st_dev))
                                                                 .arg(qulonglong(status.st_ino)));
            process.setStandardErrorFile(journal, QIODevice::Append);
        }
        process.setProcessEnvironment(env);
        process.start(program, arguments);
    }
    QByteArray Err() {
        err = ReadAll(journal);
        return err;
    }
    QByteArray Out() {
        out += process.readAllStandardOutput();
        return out;
    }
    // Sends `signalNumber` once the handlers are in place; false when it could not.
    bool Signal(int signalNumber) {
        const qint64 pid = process.processId();
        if (!QTest::qWaitFor([&] { return Catches(pid, signalNumber); }, 15000))
            return false;
        return ::kill(pid_t(pid), signalNumber) == 0;
    }
    // Runs to its end; false when it did not end in time.
    bool Finish(int timeoutMs = 15000) {
        const bool done = process.waitForFinished(timeoutMs);
        Err();
        Out();
        return done;
    }
    ~ServiceRun() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

} // namespace

class TestServiceProcess : public QObject {
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void plainLinesOnATerminal();
    void badPreferences_data();
    void badPreferences();
    void unreadablePreferences();
    void check_data();
    void check();
    void checkTriesBrokerAndHistory_data();
    void checkTriesBrokerAndHistory();
    void checkBesideARunningService();
    void checkSaysWhatHistoryIsLike_data();
    void checkSaysWhatHistoryIsLike();
    void mqttStateInTheJournal_data();
    void mqttStateInTheJournal();
    void setupWritesACompleteFile();
    void setupWithTooFewAnswersWritesNothing();
    void setupGivesTheWindowItsPlace_data();
    void setupGivesTheWindowItsPlace();
    void spacesInsteadOfTheTabAreNamed_data();
    void setupTakesThePagesUnitsAndMakesTheLogFolder_data();
    void setupTakesThePagesUnitsAndMakesTheLogFolder();
    void spacesInsteadOfTheTabAreNamed();
    void stopsInOrder_data();
    void stopsInOrder();
    void secondInstance_data();
    void secondInstance();
    void logsAndPostsLikeTheWindow();
    void unplugAndReturn();
    void noBoardAtStart();
    void wrongFirmwareIsLookedAtAgain();
};

void TestServiceProcess::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("stdoutContains");
    QTest::addColumn<QByteArray>("stderrContains");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << QByteArray("--config <file>")
                            << QByteArray();
    // The file --setup writes is not said to be never written.
    QTest::newRow("--help on the file")
        << QStringList{"--help"} << 0 << QByteArray("The service only reads it;") << QByteArray();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QByteArray("ventaro-service 1.")
                               << QByteArray();
    QTest::newRow("unknown option") << QStringList{"--fork"} << 64 << QByteArray()
                                    << QByteArray("<3>Unknown option 'fork'. (see --help)\n");
    QTest::newRow("--config without a value")
        << QStringList{"--config"} << 64 << QByteArray()
        << QByteArray("<3>Missing value after '--config'. (see --help)\n");
}

void TestServiceProcess::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, stdoutContains);
    QFETCH(QByteArray, stderrContains);
    Profile profile;
    QVERIFY(profile.Make());
    ServiceRun run;
    run.Start(profile, arguments);
    QVERIFY(run.Finish());
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), exitCode);
    QVERIFY2(run.out.contains(stdoutContains), run.out.constData());
    QVERIFY2(run.err.contains(stderrContains), run.err.constData());
    if (stderrContains.isEmpty())
        QCOMPARE(run.err, QByteArray());
}

void TestServiceProcess::plainLinesOnATerminal() {
    // Run by hand in a terminal, even from a shell that a unit started (JOURNAL_STREAM
    // inherited), the lines carry no journal priority prefix.
    Profile profile;
    QVERIFY(profile.Make());
    PtyBoard terminal;
    QVERIFY(terminal.isOpen());
    const QString missing = QDir(profile.config).filePath(QStringLiteral("none.txt"));
    QProcess run;
    QProcessEnvironment env = profile.Environment();
    env.insert(QStringLiteral("JOURNAL_STREAM"), QStringLiteral("8:12345"));
    run.setProcessEnvironment(env);
    run.setStandardErrorFile(terminal.slavePath());
    run.start(QStringLiteral(VENTARO_SERVICE), {QStringLiteral("--config"), missing});
    QVERIFY(run.waitForFinished(10000));
    QCOMPARE(run.exitCode(), 78);
    const QByteArray expected =
        "The preferences file \"" + QFile::encodeName(missing) + "\" does not exist.";
    QVERIFY(terminal.waitForReceived(expected));
    QVERIFY2(terminal.received().startsWith(expected), terminal.received().constData());
}

void TestServiceProcess::badPreferences_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("--config names a missing file")
        << "missing" << QByteArray() << QByteArray("does not exist.");
    QTest::newRow("--config names a folder")
        << "folder" << QByteArray() << QByteArray("is not a regular file.");
    QTest::newRow("--config names a FIFO")
        << "fifo" << QByteArray() << QByteArray("is not a regular file.");
    QTest::newRow("--config names a device")
        << "device" << QByteArray() << QByteArray("is not a regular file.");
    QTest::newRow("no --config and no window preferences")
        << "default missing" << QByteArray() << QByteArray("Set Ventaro up in its window first");
    QByteArray garbage;
    for (int i = 0; i < 20000; ++i)
        garbage += char((i * 7919 + 13) % 256);
    QTest::newRow("garbage file") << "file" << garbage << QByteArray("names no serial port");
    QTest::newRow("window preferences without a port")
        << "default" << QByteArray("PrefFileVer\t1\nUnits:\tKPH\nAutoLogStart:\tTrue\n")
        << QByteArray("names no serial port");
}

void TestServiceProcess::badPreferences() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, message);
    Profile profile;
    QVERIFY(profile.Make());
    QString path = QDir(profile.config).filePath(QStringLiteral("station.txt"));
    QStringList arguments{QStringLiteral("--config"), path};
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("device"))
        arguments = QStringList{QStringLiteral("--config"), path = QStringLiteral("/dev/zero")};
    else if (kind == QLatin1String("file"))
        QVERIFY(WriteAll(path, content));
    else if (kind.startsWith(QLatin1String("default"))) {
        arguments.clear();
        path = profile.prefsPath;
        if (kind == QLatin1String("default"))
            QVERIFY(WriteAll(path, content));
    }
    const auto before = profile.ConfigFiles();

    ServiceRun run;
    run.Start(profile, arguments);
    // At once: no waiting for a board, no retry.
    QVERIFY(run.Finish(10000));
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 78);
    // One error line that names the file and says what is wrong.
    QVERIFY2(run.err.startsWith("<3>The preferences file \"" + QFile::encodeName(path) + "\" "),
             run.err.constData());
    QVERIFY2(run.err.contains(message), run.err.constData());
    QCOMPARE(run.err.count('\n'), 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(profile.ConfigFiles(), before);
}

void TestServiceProcess::unreadablePreferences() {
    // A file the service's user may not read. Root reads any file, so as root the service runs
    // as "nobody" here.
    Profile profile;
    QVERIFY(profile.Make());
    QVERIFY(QFile::setPermissions(profile.root.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther));
    QVERIFY(QFile::setPermissions(
        profile.config, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                            QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QByteArray content = "SerialPortStr:\t/dev/ttyUSB0\n";
    QVERIFY(WriteAll(profile.prefsPath, content));
    QVERIFY(QFile::setPermissions(profile.prefsPath, QFileDevice::WriteOwner));

    ServiceRun run;
    // The program as "nobody" runs it: a copy beside the profile, since the checkout may lie
    // in a folder only its owner may enter.
    QString program = QStringLiteral(VENTARO_SERVICE);
    if (::geteuid() == 0) {
        program = profile.root.filePath(QStringLiteral("ventaro-service"));
        QVERIFY(QFile::copy(QStringLiteral(VENTARO_SERVICE), program));
        QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther));
        const QString why = WhyOthersCannotRun(program);
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("cannot run the service as nobody: ") + why));
        run.process.setChildProcessModifier([] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(99);
        });
    }
    run.Start(profile, {QStringLiteral("--config"), profile.prefsPath}, program);
    QVERIFY(run.Finish(10000));
    QVERIFY2(run.process.exitCode() != 99, "could not become an ordinary user");
    QCOMPARE(run.process.exitCode(), 78);
    QVERIFY2(run.err.startsWith("<3>The preferences file \"" +
                                QFile::encodeName(profile.prefsPath) + "\" cannot be read: "),
             run.err.constData());
    QVERIFY(
        QFile::setPermissions(profile.prefsPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(ReadAll(profile.prefsPath), content);
}

void TestServiceProcess::check_data() {
    QTest::addColumn<bool>("boardThere");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("portLine");
    QTest::newRow("board there") << true << 0 << QByteArray(" (present, opens)\n");
    QTest::newRow("board missing") << false << 69 << QByteArray(" is not present\n");
}

void TestServiceProcess::setupWritesACompleteFile() {
    Profile profile;
    QVERIFY(profile.Make());
    PtyBoard board;
    QVERIFY(profile.Plug(board));
    const QString log = profile.root.filePath(QStringLiteral("home/Documents/Gusts.csv"));

    ServiceRun run;
    run.Start(profile, {QStringLiteral("--setup")});
    QVERIFY(run.process.waitForStarted());
    // A wrong answer is asked again; Enter keeps the value in brackets.
    const QByteArray answers = QFile::encodeName(profile.port) + "\n" // port, by path
                               + "furlongs\nknots\n"                  // unit, asked again
                               + QFile::encodeName(log) + "\n"        // log file
                               + "\n"                                 // log whenever it runs
                               + "yes\nbroker.test\n1884\nno\nwind\nhunter2\n"; // MQTT
    run.process.write(answers);
    run.process.closeWriteChannel();
    QVERIFY(run.Finish());
    QCOMPARE(run.process.exitCode(), 0);

    // The questions, with the board's port among those listed.
    QVERIFY2(run.out.contains(") " + QFile::encodeName(profile.port)), run.out.constData());
    QVERIFY2(run.out.contains("Please type MPH, KPH, M/S or Knots."), run.out.constData());
    QVERIFY2(run.out.contains("Wrote \"" + QFile::encodeName(profile.prefsPath) + "\""),
             run.out.constData());
    QVERIFY(!run.out.contains("hunter2")); // the password is never shown

    // A complete file, readable by its owner only.
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(profile.prefsPath).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    const QList<QByteArray> lines = ReadAll(profile.prefsPath).split('\n');
    for (const QByteArray& expected :
         {"SerialPortStr:\t" + QFile::encodeName(profile.port), QByteArray("Units:\tKnots"),
          "WindDataFilePath:\t" + QFile::encodeName(log), QByteArray("AutoLogStart:\tTrue"),
          QByteArray("MqttEnabled:\tTrue"), QByteArray("MqttHost:\tbroker.test"),
          QByteArray("MqttPort:\t1884"), QByteArray("MqttTLS:\tFalse"),
          QByteArray("MqttUser:\twind"), QByteArray("MqttPassword:\thunter2"),
          QByteArray("LogInterval:\t3"), QByteArray("RotorVal:\t2.5"),
          QByteArray("PrefFileVer\t1")})
        QVERIFY2(lines.contains(expected), expected.constData());
    QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QByteArray& line) {
        return line.startsWith("StationID:\t") && line.size() > 11;
    }));

    // The service takes it as it is: only the made-up broker does not answer the check.
    ServiceRun check;
    check.Start(profile, {QStringLiteral("--check")});
    QVERIFY(check.Finish());
    QCOMPARE(check.process.exitCode(), 69);
    QVERIFY2(check.out.contains("MQTT: broker.test:1884"), check.out.constData());
}

void TestServiceProcess::setupWithTooFewAnswersWritesNothing() {
    Profile profile;
    QVERIFY(profile.Make());
    ServiceRun run;
    run.Start(profile, {QStringLiteral("--setup")});
    QVERIFY(run.process.waitForStarted());
    run.process.write("/dev/ventaro-board\nKPH\n");
    run.process.closeWriteChannel();
    QVERIFY(run.Finish());
    QCOMPARE(run.process.exitCode(), 64);
    QVERIFY2(run.out.contains("nothing was written"), run.out.constData());
    QVERIFY(!QFileInfo::exists(profile.prefsPath));
}

void TestServiceProcess::setupGivesTheWindowItsPlace_data() {
    QTest::addColumn<QByteArray>("before"); // the file before the set-up; empty: none
    QTest::addColumn<QList<QByteArray>>("place");
    QTest::newRow("new file: a place and the normal size")
        << QByteArray()
        << QList<QByteArray>{"WindowTop:\t100", "WindowLeft:\t100", "WindowWidth:\t585",
                             "WindowHeight:\t265"};
    QTest::newRow("the window's own place kept")
        << QByteArray("WindowTop:\t300\nWindowLeft:\t40\nWindowWidth:\t900\nWindowHeight:\t700\n")
        << QList<QByteArray>{"WindowTop:\t300", "WindowLeft:\t40", "WindowWidth:\t900",
                             "WindowHeight:\t700"};
}

void TestServiceProcess::setupGivesTheWindowItsPlace() {
    QFETCH(QByteArray, before);
    QFETCH(QList<QByteArray>, place);
    Profile profile;
    QVERIFY(profile.Make());
    PtyBoard board;
    QVERIFY(profile.Plug(board));
    if (!before.isEmpty())
        QVERIFY(WriteAll(profile.prefsPath, before));

    ServiceRun run;
    run.Start(profile, {QStringLiteral("--setup")});
    QVERIFY(run.process.waitForStarted());
    run.process.write(QFile::encodeName(profile.port) + "\nKnots\n" +
                      QFile::encodeName(profile.root.filePath(QStringLiteral("wind.csv"))) +
                      "\n\nno\n");
    run.process.closeWriteChannel();
    QVERIFY(run.Finish());
    QCOMPARE(run.process.exitCode(), 0);

    // The window opens on this file without missing its place ("Prefs Item not found!").
    const QList<QByteArray> lines = ReadAll(profile.prefsPath).split('\n');
    for (const QByteArray& expected : place)
        QVERIFY2(lines.contains(expected), expected.constData());
}

void TestServiceProcess::spacesInsteadOfTheTabAreNamed_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("spaces instead of the tab")
        << QByteArray("Units: KPH")
        << QByteArray("has a line with spaces where the tab between key and value belongs: "
                      "\"Units: KPH\"");
    QTest::newRow("a space before the tab")
        << QByteArray("Units: \tKPH")
        << QByteArray("has a line with a space around its key before the tab: \"Units: \"");
}

void TestServiceProcess::setupTakesThePagesUnitsAndMakesTheLogFolder_data() {
    QTest::addColumn<QByteArray>("unit");         // as typed
    QTest::addColumn<QByteArray>("written");      // as the file has it
    QTest::addColumn<QByteArray>("folderAnswer"); // to "Create it?"
    QTest::newRow("kn, folder made") << QByteArray("kn") << QByteArray("Knots") << QByteArray("\n");
    QTest::newRow("m/s, folder made on yes")
        << QByteArray("m/s") << QByteArray("M/S") << QByteArray("yes\n");
    QTest::newRow("km/h, folder made")
        << QByteArray("km/h") << QByteArray("KPH") << QByteArray("y\n");
    QTest::newRow("mph, folder refused")
        << QByteArray("mph") << QByteArray("MPH") << QByteArray("no\n");
}

void TestServiceProcess::setupTakesThePagesUnitsAndMakesTheLogFolder() {
    // A mast computer's account without a Documents folder: the default log's folder is
    // offered to be made, and made only on yes.
    QFETCH(QByteArray, unit);
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, folderAnswer);
    Profile profile;
    QVERIFY(profile.Make());
    const QString documents = QFileInfo(profile.logPath).absolutePath();
    QVERIFY(QDir(documents).removeRecursively());
    PtyBoard board;
    QVERIFY(profile.Plug(board));
    const bool make = !folderAnswer.startsWith('n');
    // Refused: the question comes again, answered with a file in a folder that exists.
    const QString elsewhere = profile.root.filePath(QStringLiteral("home/WindData.csv"));

    ServiceRun run;
    run.Start(profile, {QStringLiteral("--setup")});
    QVERIFY(run.process.waitForStarted());
    run.process.write(QFile::encodeName(profile.port) + "\n" + unit + "\n" + "\n" + folderAnswer +
                      (make ? QByteArray() : QFile::encodeName(elsewhere) + "\n") + "\nno\n");
    run.process.closeWriteChannel();
    QVERIFY(run.Finish());
    QCOMPARE(run.process.exitCode(), 0);
    QVERIFY2(run.out.contains("The folder \"" + QFile::encodeName(documents) +
                              "\" does not exist. Create it? (yes/no) [yes]: "),
             run.out.constData());
    QVERIFY2(!run.out.contains("Please type MPH"), run.out.constData());
    QCOMPARE(QFileInfo(documents).isDir(), make);
    const QList<QByteArray> lines = ReadAll(profile.prefsPath).split('\n');
    QVERIFY(lines.contains("Units:\t" + written));
    QVERIFY(lines.contains("WindDataFilePath:\t" +
                           QFile::encodeName(make ? profile.logPath : elsewhere)));

    // The service logs into the folder from its first tick.
    if (make) {
        ServiceRun check;
        check.Start(profile, {QStringLiteral("--check")});
        QVERIFY(check.Finish());
        QVERIFY2(!check.out.contains("cannot be written"), check.out.constData());
    }
}

void TestServiceProcess::spacesInsteadOfTheTabAreNamed() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, said);
    Profile profile;
    QVERIFY(profile.Make());
    PtyBoard board;
    QVERIFY(profile.Plug(board));
    QVERIFY(profile.WritePrefs("AutoLogStart:\tTrue\n" + line + "\n"));

    ServiceRun check;
    check.Start(profile, {QStringLiteral("--check")});
    QVERIFY(check.Finish());
    QVERIFY2(check.out.contains(said), check.out.constData());
    // The line is not taken: the unit stays the default.
    QVERIFY2(check.out.contains(" in MPH\n"), check.out.constData());

    ServiceRun run;
    run.Start(profile, {});
    QVERIFY(QTest::qWaitFor([&] { return run.Err().contains(said); }, 15000));
    QVERIFY(run.err.contains("<4>The preferences file"));
}

void TestServiceProcess::check() {
    QFETCH(bool, boardThere);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, portLine);
    Profile profile;
    QVERIFY(profile.Make());
    PtyBoard board;
    QVERIFY(board.isOpen());
    const QByteArray port =
        boardThere ? board.slavePath().toUtf8() : QFile::encodeName(profile.root.filePath("nope"));
    const QByteArray content = "SerialPortStr:\t" + port +
                               "\nAutoLogStart:\tTrue\nPostInternet:\tTrue\nUrl:\t"
                               "http://user:secret@example.invalid/log.php?PASSWORD=secret\n"
                               "LiveDisplayInterval:\t5\n";
    QVERIFY(WriteAll(profile.prefsPath, content));

    ServiceRun run;
    run.Start(profile, {QStringLiteral("--check")});
    QVERIFY(run.Finish());
    QCOMPARE(run.process.exitCode(), exitCode);
    QVERIFY2(run.out.contains("Port: " + port + portLine), run.out.constData());
    QVERIFY2(run.out.contains("Web page: http://<this computer>:8470/ (port 8470 "),
             run.out.constData());
    // Every interface and no token: who can read the page is said.
    QVERIFY2(run.out.contains("Web token: none. Anyone on the network can read the page"),
             run.out.constData());
    QVERIFY2(run.out.contains("Wind log: " + QFile::encodeName(profile.logPath) +
                              ", a line every 3 min in MPH\n"),
             run.out.constData());
    QVERIFY2(run.out.contains("Web posting: each log line to http://example.invalid/log.php\n"),
             run.out.constData());
    QVERIFY2(run.out.contains("Live display: every 5 readings to "), run.out.constData());
    // Credentials in an address are never shown.
    QVERIFY(!run.out.contains("secret"));
    QCOMPARE(ReadAll(profile.prefsPath), content);
    QVERIFY(!QFileInfo::exists(profile.logPath));
}

void TestServiceProcess::checkBesideARunningService() {
    // The service runs on the board with its page; a check of the same file names it where it
    // holds what the check looks at, and finds nothing else wrong.
    Profile profile;
    QVERIFY(profile.Make());
    PtyBoard board;
    QVERIFY(board.isOpen());
    QVERIFY(profile.Plug(board));
    quint16 webPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        webPort = probe.serverPort();
    }
    const QByteArray page = "http://127.0.0.1:" + QByteArray::number(webPort) + "/";
    QVERIFY(WriteAll(profile.prefsPath, "SerialPortStr:\t" + QFile::encodeName(profile.port) +
                                            "\nWebPort:\t" + QByteArray::number(webPort) +
                                            "\nWebBind:\t127.0.0.1\nAutoLogStart:\tTrue\n"));
    ServiceRun service;
    service.Start(profile, {});
    QTRY_VERIFY2_WITH_TIMEOUT(service.Err().contains("<6>The web page is served at " + page),
                              service.err.constData(), 15000);
    const QByteArray holds = "ventaro-service (pid " +
                             QByteArray::number(service.process.processId()) +
                             ") is running and holds this port; its page is at " + page;

    ServiceRun check;
    check.Start(profile, {QStringLiteral("--check")});
    QVERIFY(check.Finish());
    QVERIFY2(check.out.contains("Port: " + QFile::encodeName(profile.port) + ": " + holds + "\n"),
             check.out.constData());
    QVERIFY2(check.out.contains("Web page: " + page.left(page.size() - 1) + "/ (port " +
                                QByteArray::number(webPort) + ": " + holds + ")\n"),
             check.out.constData());
    QVERIFY(!check.out.contains("another program"));
    QCOMPARE(check.process.exitCode(), 0);
    QVERIFY(check.out.endsWith("Ready to run.\n"));

    // Once it has stopped, the port opens for the next one.
    QVERIFY(service.Signal(SIGTERM));
    QVERIFY(service.Finish());
    ServiceRun after;
    after.Start(profile, {QStringLiteral("--check")});
    QVERIFY(after.Finish());
    QVERIFY2(after.out.contains("Port: " + QFile::encodeName(profile.port) + " (present, opens)\n"),
             after.out.constData());
    QVERIFY(!after.out.contains("is running"));
}

void TestServiceProcess::checkTriesBrokerAndHistory_data() {
    QTest::addColumn<QByteArray>("mqtt"); // preferences lines; %PORT% is the broker's
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("mqttLine"); // %PORT% and %ID% filled in
    const QByteArray on = "MqttEnabled:\tTrue\nMqttHost:\t127.0.0.1\nMqttPort:\t%PORT%\n";
    QTest::newRow("off") << QByteArray() << 0 << QByteArray("MQTT: off\n");
    QTest::newRow("broker answers")
        << on << 0
        << QByteArray("MQTT: 127.0.0.1:%PORT% (connected), topics under ventaro/%ID%, Home "
                      "Assistant discovery under homeassistant\n");
    QTest::newRow("wrong password refused")
        << on + "MqttUser:\tstation\nMqttPassword:\twrong\n"
        << 69
        << QByteArray("MQTT: 127.0.0.1:%PORT%: refused: not authorised (check \"MqttUser:\" and "
                      "\"MqttPassword:\")\n");
    // Nothing listens on the broker's port: the service would run and keep trying.
    QTest::newRow("broker down")
        << on + "%DOWN%" << 0
        << QByteArray("MQTT: 127.0.0.1:%PORT%: no broker at 127.0.0.1:%PORT% (connection "
                      "refused)\nWarning: the MQTT broker cannot be reached now; the service "
                      "will run and keep trying to reach it.\n");
    QTest::newRow("base topic MQTT cannot use")
        << on + "MqttBaseTopic:\thome/#\n"
        << 78 << QByteArray("MQTT: publishing is off: The base topic may not hold + or #.\n");
    QTest::newRow("discovery prefix MQTT cannot use")
        << on + "MqttDiscoveryPrefix:\tha/+\n"
        << 78 << QByteArray("MQTT: publishing is off: The discovery prefix may not hold + or #.\n");
}

void TestServiceProcess::checkTriesBrokerAndHistory() {
    QFETCH(QByteArray, mqtt);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, mqttLine);
    Profile profile;
    QVERIFY(profile.Make());
    QTemporaryDir brokerFolder;
    LocalBroker broker(brokerFolder.path());
    LocalBroker::Options options;
    if (mqtt.contains("MqttUser:")) {
        options.user = QStringLiteral("station");
        options.password = QStringLiteral("right");
    }
    QVERIFY(broker.Start(options));
    QByteArray port = QByteArray::number(broker.port());
    if (mqtt.contains("%DOWN%")) {
        // A port that was free a moment ago: nothing listens on it.
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost));
        port = QByteArray::number(gone.serverPort());
        mqtt.replace("%DOWN%", "");
    }
    PtyBoard board;
    QVERIFY(board.isOpen());
    QVERIFY(profile.Plug(board));
    QVERIFY(profile.WritePrefs(QByteArray(mqtt).replace("%PORT%", port) + "StationID:\tabc123\n"));
    const QByteArray before = ReadAll(profile.prefsPath);

    ServiceRun run;
    run.Start(profile, {QStringLiteral("--check")});
    QVERIFY(run.Finish(30000));
    QVERIFY2(run.out.contains(mqttLine.replace("%PORT%", port).replace("%ID%", "abc123")),
             run.out.constData());
    QCOMPARE(run.process.exitCode(), exitCode);
    QVERIFY(run.out.endsWith(exitCode == 0 ? "Ready to run.\n" : "Not ready to run.\n"));
    // The history: where it is and what it is like, never created by a check.
    static const QRegularExpression historyLine(
        QStringLiteral("History: (.*/ventaro/history.sqlite) \\(new, will be created\\)\n"));
    const QRegularExpressionMatch found = historyLine.match(QString::fromUtf8(run.out));
    QVERIFY2(found.hasMatch(), run.out.constData());
    QVERIFY(!QFileInfo::exists(found.captured(1)));
    QVERIFY(!run.out.contains("wrong"));
    QCOMPARE(ReadAll(profile.prefsPath), before);
}

void TestServiceProcess::checkSaysWhatHistoryIsLike_data() {
    QTest::addColumn<QString>("kind"); // "none", "file" or "folder"
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("finding");
    QTest::newRow("none yet") << "none" << QByteArray() << QByteArray("(new, will be created)\n");
    QTest::newRow("not a database") << "file" << QByteArray(4096, 'x') << QByteArray("(damaged (");
    QTest::newRow("a folder in its place")
        << "folder" << QByteArray() << QByteArray("(not a file, cannot be used)\n");
}

void TestServiceProcess::checkSaysWhatHistoryIsLike() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, finding);
    Profile profile;
    QVERIFY(profile.Make());
    PtyBoard board;
    QVERIFY(board.isOpen());
    QVERIFY(profile.Plug(board));
    QVERIFY(profile.WritePrefs());
    const QString data = profile.root.filePath(QStringLiteral("data"));
    const QString history = data + QStringLiteral("/ventaro/history.sqlite");
    if (kind == QLatin1String("file")) {
        QVERIFY(QDir().mkpath(data + QStringLiteral("/ventaro")));
        QVERIFY(WriteAll(history, bytes));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(history));
    }

    ServiceRun run;
    QProcessEnvironment env = profile.Environment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    run.process.setProcessEnvironment(env);
    run.process.start(QStringLiteral(VENTARO_SERVICE), {QStringLiteral("--check")});
    QVERIFY(run.Finish());
    QVERIFY2(run.out.contains("History: " + QFile::encodeName(history) + ' ' + finding),
             run.out.constData());
    // What the history is like never keeps the service from running.
    QCOMPARE(run.process.exitCode(), 0);
    QCOMPARE(kind == QLatin1String("none"), !QFileInfo::exists(history));
    if (kind == QLatin1String("file"))
        QCOMPARE(ReadAll(history), bytes); // looked at, never changed
}

void TestServiceProcess::mqttStateInTheJournal_data() {
    QTest::addColumn<QByteArray>("mqtt"); // preferences lines; %PORT% is the broker's
    QTest::addColumn<QByteArray>("said"); // %PORT% filled in
    const QByteArray on = "MqttEnabled:\tTrue\nMqttHost:\t127.0.0.1\nMqttPort:\t%PORT%\n";
    QTest::newRow("connected") << on << QByteArray("<6>MQTT: connected to 127.0.0.1:%PORT%.\n");
    QTest::newRow("refused with the reason")
        << on + "MqttUser:\tstation\nMqttPassword:\twrong\n"
        << QByteArray("<3>MQTT: cannot connect to 127.0.0.1:%PORT%: refused: not authorised; "
                      "trying again. Check \"MqttUser:\" and \"MqttPassword:\" in \"%PREFS%\".\n");
    QTest::newRow("base topic MQTT cannot use")
        << on + "MqttBaseTopic:\t#\n"
        << QByteArray("<3>MQTT publishing is off: The base topic may not hold + or #.\n");
}

void TestServiceProcess::mqttStateInTheJournal() {
    QFETCH(QByteArray, mqtt);
    QFETCH(QByteArray, said);
    Profile profile;
    QVERIFY(profile.Make());
    QTemporaryDir brokerFolder;
    LocalBroker broker(brokerFolder.path());
    LocalBroker::Options options;
    if (mqtt.contains("MqttUser:")) {
        options.user = QStringLiteral("station");
        options.password = QStringLiteral("right");
    }
    QVERIFY(broker.Start(options));
    const QByteArray port = QByteArray::number(broker.port());
    PtyBoard board;
    QVERIFY(board.isOpen());
    QVERIFY(profile.Plug(board));
    QVERIFY(profile.WritePrefs(mqtt.replace("%PORT%", port)));

    ServiceRun run;
    run.Start(profile, {});
    said.replace("%PORT%", port).replace("%PREFS%", QFile::encodeName(profile.prefsPath));
    QTRY_VERIFY2_WITH_TIMEOUT(run.Err().contains(said), run.err.constData(), 15000);
    board.write(Line(250, 50));
    QTRY_VERIFY_WITH_TIMEOUT(run.Err().contains("<6>Connected: "), 15000);
    QVERIFY(run.Signal(SIGTERM));
    QVERIFY(run.Finish());
    QCOMPARE(run.process.exitCode(), 0);
    // Each said once: not at every retry, nor at every connection of the board.
    QCOMPARE(run.err.count(said), 1);
    QVERIFY(!run.err.contains("wrong"));
}

void TestServiceProcess::stopsInOrder_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM while reading and logging") << int(SIGTERM);
    QTest::newRow("SIGINT while reading and logging") << int(SIGINT);
    QTest::newRow("SIGHUP while reading and logging") << int(SIGHUP);
}

void TestServiceProcess::stopsInOrder() {
    QFETCH(int, signalNumber);
    Profile profile;
    QVERIFY(profile.Make());
    PtyBoard board;
    QVERIFY(board.isOpen());
    QVERIFY(profile.Plug(board));
    QVERIFY(profile.WritePrefs("AutoLogStart:\tTrue\n"));
    const QByteArray prefs = ReadAll(profile.prefsPath);

    ServiceRun run;
    run.Start(profile, {});
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(profile.logPath).contains("CurrentDateTime,"), 15000);
    board.write(Line(250, 50) + Line(125, 50));
    QTRY_VERIFY_WITH_TIMEOUT(run.Err().contains("<6>Connected: "), 15000);
    // The journal says where the page is served; a window on this computer finds it too.
    QVERIFY2(run.Err().contains("<6>The web page is served at http://127.0.0.1:"),
             run.err.constData());
    const QStringList notes =
        QDir(profile.root.filePath(QStringLiteral("runtime"))).entryList({"*.page"}, QDir::Files);
    QCOMPARE(notes.size(), 1);
    // Running without the graphics libraries.
    const QByteArray maps = ReadAll(QStringLiteral("/proc/%1/maps").arg(run.process.processId()));
    QVERIFY(maps.contains("libQt6Core"));
    QVERIFY(!maps.contains("libQt6Gui"));
    QVERIFY(!maps.contains("libQt6Widgets"));

    QVERIFY(run.Signal(signalNumber));
    QVERIFY(run.Finish());
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 0);
    QVERIFY2(run.err.contains("<6>Stopping on SIG"), run.err.constData());
    QVERIFY2(run.err.endsWith("<6>Ventaro service stopped.\n"), run.err.constData());
    QVERIFY(QDir(profile.root.filePath(QStringLiteral("runtime")))
                .entryList({"*.page"}, QDir::Files)
                .isEmpty());
    const QByteArray log = ReadAll(profile.logPath);
    QVERIFY2(log.contains("\n***** Logging Stopped ") && log.endsWith(" *****\n\n"),
             log.constData());
    // The preferences were never written.
    QCOMPARE(ReadAll(profile.prefsPath), prefs);
    QCOMPARE(QDir(profile.config).entryList(QDir::Files | QDir::Hidden),
             QStringList{"ventaroprefs.txt"});
}

void TestServiceProcess::secondInstance_data() {
    QTest::addColumn<bool>("sameLog");
    QTest::newRow("same port") << false;
    QTest::newRow("same wind log, another port") << true;
}

void TestServiceProcess::secondInstance() {
    QFETCH(bool, sameLog);
    Profile profile;
    QVERIFY(profile.Make());
    PtyBoard board;
    QVERIFY(board.isOpen());
    QVERIFY(profile.Plug(board));
    QVERIFY(profile.WritePrefs("AutoLogStart:\tTrue\n"));
    // The second one reads another file, naming the same port, or another board's port and
    // the same log file.
    PtyBoard otherBoard;
    QVERIFY(otherBoard.isOpen());
    const QString other = QDir(profile.config).filePath(QStringLiteral("other.txt"));
    const QByteArray otherPort =
        sameLog ? otherBoard.slavePath().toUtf8() : QFile::encodeName(profile.port);
    QVERIFY(WriteAll(other, "SerialPortStr:\t" + otherPort + "\nAutoLogStart:\tTrue\n"));

    ServiceRun first;
    first.Start(profile, {});
    QTRY_VERIFY_WITH_TIMEOUT(first.Err().contains("<6>Ventaro service "), 15000);

    ServiceRun second;
    second.Start(profile, {QStringLiteral("--config"), other});
    QVERIFY(second.Finish(10000));
    QCOMPARE(second.process.exitCode(), 75);
    const QByteArray expected = sameLog
                                    ? "the wind log \"" + QFile::encodeName(profile.logPath) + "\""
                                    : "the port \"" + board.slavePath().toUtf8() + "\"";
    QVERIFY2(second.err.startsWith("<3>Another ventaro-service (process " +
                                   QByteArray::number(first.process.processId()) +
                                   ") already uses " + expected),
             second.err.constData());
    QCOMPARE(second.err.count('\n'), 1);

    // The first goes on and stops in order.
    QVERIFY(first.process.state() == QProcess::Running);
    QVERIFY(first.Signal(SIGTERM));
    QVERIFY(first.Finish());
    QCOMPARE(first.process.exitCode(), 0);
}

void TestServiceProcess::logsAndPostsLikeTheWindow() {
    // Logging and posting on, a log line every 1.2 s; the board sends 10 MPH from the north.
    LocalHttpServer server;
    Profile profile;
    QVERIFY(profile.Make());
    PtyBoard board;
    QVERIFY(board.isOpen());
    QVERIFY(profile.Plug(board));
    QVERIFY(profile.WritePrefs("AutoLogStart:\tTrue\nLogInterval:\t0.02\nPostInternet:\tTrue\n"
                               "Url:\t" +
                               server.Url("/log.php").toUtf8() + "\nLiveDisplayURL:\t" +
                               server.Url("/live.php").toUtf8() + "\nLiveDisplayInterval:\t2\n"));

    ServiceRun run;
    run.Start(profile, {});
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(profile.logPath).contains("CurrentDateTime,"), 15000);
    board.write(Line(250, 50) + Line(250, 50) + Line(250, 50) + Line(250, 50));
    // Every second reading posts the live display, exactly as the window composes it.
    const QString live = PostUrls::LiveDisplay(server.Url("/live.php"), 10.0, QStringLiteral("N"),
                                               0, QStringLiteral("MPH"))
                             .mid(server.BaseUrl().size());
    QTRY_COMPARE_WITH_TIMEOUT(server.Requests().size() >= 2, true, 15000);
    // The tick that logged the readings posts its summary.
    const QString summary =
        PostUrls::Summary(server.Url("/log.php"), 10.0, 10.0, 10.0, 10.0, QStringLiteral("N"), 0)
            .mid(server.BaseUrl().size());
    const auto posted = [&](const QString& target) {
        for (const LocalHttpServer::Request& request : server.Requests())
            if (request.target == target.toUtf8())
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(posted(summary), 15000);
    QVERIFY(posted(live));
    int livePosts = 0;
    for (const LocalHttpServer::Request& request : server.Requests())
        livePosts += request.target.startsWith("/live.php?") ? 1 : 0;
    QCOMPARE(livePosts, 2);
    // The journal has its summary of the logged line; intervals without readings write
    // nothing. Then the stop.
    QTRY_VERIFY_WITH_TIMEOUT(run.Err().contains("<6>Logged "), 15000);
    QVERIFY(run.Signal(SIGTERM));
    QVERIFY(run.Finish());
    QCOMPARE(run.process.exitCode(), 0);

    // The log, line for line in the window's format.
    const QString log = QString::fromUtf8(ReadAll(profile.logPath));
    const QString stamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d");
    const QRegularExpression format(
        QStringLiteral("\\A\\n\\*{5} Logging Started %1 Units = MPH  Log Interval = 0\\.02 min\\.  "
                       "Averaging Method = Arithmetic Mean \\*{5}\\n"
                       "CurrentDateTime,CurrentSpeed,AverageSpeed,MaxSpeed,MinSpeed,"
                       "DirectionText,DirectionDegrees\\n"
                       "%1,10\\.0,10\\.0,10\\.0,10\\.0,N,0\\n"
                       "\\*{5} Logging Stopped %1 \\*{5}\\n\\n\\z")
            .arg(stamp));
    QVERIFY2(format.match(log).hasMatch(), qPrintable(log));

    // The journal: a summary line for each log line, none for each reading.
    const QList<QByteArray> lines = JournalLines(run.err);
    const qsizetype logLines = log.count(
        QRegularExpression(QStringLiteral("^%1,").arg(stamp), QRegularExpression::MultilineOption));
    qsizetype summaries = 0;
    for (const QByteArray& line : lines) {
        if (line.startsWith("<6>Logged ")) {
            ++summaries;
            QVERIFY2(log.contains(QString::fromUtf8(line.mid(line.indexOf("): ") + 3)) + "\n"),
                     line.constData());
            continue;
        }
        static const char* const known[] = {"<6>Ventaro service ",
                                            "<6>Connecting to the board",
                                            "<6>Connected: ",
                                            "<6>Logging to ",
                                            "<6>Stopping on ",
                                            "<6>Ventaro service stopped.",
                                            "<6>The web page is served at "};
        bool isKnown = false;
        for (const char* start : known)
            isKnown = isKnown || line.startsWith(start);
        QVERIFY2(isKnown, line.constData());
    }
    QCOMPARE(summaries, logLines);
    QVERIFY2(run.err.contains("(4 readings): "), run.err.constData());
}

void TestServiceProcess::unplugAndReturn() {
    Profile profile;
    QVERIFY(profile.Make());
    auto board = std::make_unique<PtyBoard>();
    QVERIFY(board->isOpen());
    QVERIFY(profile.Plug(*board));
    QVERIFY(profile.WritePrefs("AutoLogStart:\tTrue\nLogInterval:\t0.02\n"));

    ServiceRun run;
    run.Start(profile, {});
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(profile.logPath).contains("CurrentDateTime,"), 15000);
    board->write(Line(250, 50));
    QTRY_VERIFY_WITH_TIMEOUT(run.Err().contains("<6>Connected: "), 15000);

    // Pulled out.
    board->closeMaster();
    QVERIFY(QFile::remove(profile.port));
    QTRY_VERIFY2_WITH_TIMEOUT(run.Err().contains("<4>Connection Lost: the board on port \"" +
                                                 QFile::encodeName(profile.port) +
                                                 "\" went away; looking for it every 2 seconds.\n"),
                              run.err.constData(), 15000);

    // Plugged in again, as a new device behind the same name.
    PtyBoard again;
    QVERIFY(again.isOpen());
    QVERIFY(profile.Plug(again));
    QTRY_VERIFY_WITH_TIMEOUT(run.Err().count("<6>Connecting to the board") == 2, 15000);
    again.write(Line(125, 50));
    QTRY_VERIFY_WITH_TIMEOUT(run.Err().count("<6>Connected: ") == 2, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(profile.logPath).contains(",20.0,20.0,20.0,20.0,N,0\n"),
                             15000);
    QVERIFY(run.Signal(SIGTERM));
    QVERIFY(run.Finish());
    QCOMPARE(run.process.exitCode(), 0);
    // One log run from start to stop: the unplug did not end it.
    const QByteArray log = ReadAll(profile.logPath);
    QCOMPARE(log.count("***** Logging Started "), 1);
    QCOMPARE(log.count("***** Logging Stopped "), 1);
    QVERIFY(!run.err.contains("<3>"));
}

void TestServiceProcess::noBoardAtStart() {
    Profile profile;
    QVERIFY(profile.Make());
    QVERIFY(profile.WritePrefs());

    ServiceRun run;
    run.Start(profile, {});
    const QByteArray waiting = "<4>Waiting for the board on port \"" +
                               QFile::encodeName(profile.port) +
                               "\": it is not there; looking for it every 2 seconds.\n";
    QTRY_VERIFY_WITH_TIMEOUT(run.Err().contains(waiting), 15000);
    QVERIFY(run.process.state() == QProcess::Running);

    PtyBoard board;
    QVERIFY(board.isOpen());
    QVERIFY(profile.Plug(board));
    QTRY_VERIFY_WITH_TIMEOUT(run.Err().contains("<6>Connecting to the board"), 15000);
    board.write(Line(250, 50));
    QTRY_VERIFY_WITH_TIMEOUT(run.Err().contains("<6>Connected: "), 15000);
    // Said once, not at every look.
    QCOMPARE(run.err.count("Waiting for the board"), 1);
    QVERIFY(run.Signal(SIGTERM));
    QVERIFY(run.Finish());
    QCOMPARE(run.process.exitCode(), 0);
}

void TestServiceProcess::wrongFirmwareIsLookedAtAgain() {
    // A board of old firmware announces itself with words; the service says so with the
    // window's text, keeps running, and looks again 30 s later, when the board has been
    // brought up to date.
    Profile profile;
    QVERIFY(profile.Make());
    PtyBoard board;
    QVERIFY(board.isOpen());
    QVERIFY(profile.Plug(board));
    QVERIFY(profile.WritePrefs("AutoLogStart:\tTrue\n"));

    ServiceRun run;
    run.Start(profile, {});
    QTRY_VERIFY_WITH_TIMEOUT(run.Err().contains("<6>Connecting to the board"), 15000);
    board.write("Ventaro Multi firmware 105\r\n");
    const QByteArray message = "<3>Firmware Error: Firmware version 105 found. Ventaro " +
                               platform::version::ShortVersion().toUtf8() +
                               " requires firmware version 109 or higher. Please visit " +
                               Vendor::FirmwarePage().toUtf8() +
                               " and download the latest firmware and software.\n";
    QTRY_VERIFY_WITH_TIMEOUT(run.Err().contains(message), 20000);
    QVERIFY(run.err.contains("<4>Error: Firmware incompatibility\n"));
    QVERIFY(run.err.contains("<6>Looking at the board again in 30 seconds.\n"));
    // The log marks where the incompatible board was found.
    QVERIFY(ReadAll(profile.logPath).contains("***** Logging Stopped "));
    QVERIFY(run.process.state() == QProcess::Running);

    // The second look finds a board that speaks properly; logging starts again.
    QTRY_VERIFY_WITH_TIMEOUT(run.Err().count("<6>Connecting to the board") == 2, 45000);
    board.write(Line(250, 50));
    QTRY_VERIFY_WITH_TIMEOUT(run.Err().contains("<6>Connected: "), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(profile.logPath).count("***** Logging Started ") == 2, 15000);
    QVERIFY(run.Signal(SIGTERM));
    QVERIFY(run.Finish());
    QCOMPARE(run.process.exitCode(), 0);
    QCOMPARE(run.err.count("Firmware Error"), 1);
}

QTEST_GUILESS_MAIN(TestServiceProcess)
#include "tst_service_process.moc"
