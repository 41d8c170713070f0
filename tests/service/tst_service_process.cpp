// The real ventaro-service in a child process, with no display and no Qt platform plugin
// named: its command line, its answers to bad preferences (a clear message, an exit code,
// nothing written), a second instance, and an orderly stop on a signal.
#include "PtyBoard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Whether `pid` has installed a handler for `signalNumber` (the caught-signals mask of /proc).
bool Catches(qint64 pid, int signalNumber) {
    const QByteArray status = ReadAll(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask & (quint64(1) << (signalNumber - 1)));
        }
    }
    return false;
}

// A profile of its own for one run: preferences, home and Documents, and a runtime folder,
// all in a temporary folder.
struct Profile {
    QTemporaryDir temporary;
    QDir root{temporary.path()};
    QString config = root.filePath(QStringLiteral("config"));
    QString prefsPath = root.filePath(QStringLiteral("config/ventaroprefs.txt"));
    QString logPath = root.filePath(QStringLiteral("home/Documents/WindData.csv"));

    bool Make() const {
        for (const char* folder : {"config", "home/Documents", "runtime"})
            if (!root.mkpath(QString::fromLatin1(folder)))
                return false;
        return QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                                     QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display and no platform plugin: the service must not need one.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
        return env;
    }
};

// One run of the service, its two outputs kept as they arrive.
struct ServiceRun {
    QProcess process;
    QByteArray out;
    QByteArray err;

    void Start(const Profile& profile, const QStringList& arguments) {
        process.setProcessEnvironment(profile.Environment());
        process.start(QStringLiteral(VENTARO_SERVICE), arguments);
    }
    QByteArray Err() {
        err += process.readAllStandardError();
        return err;
    }
    QByteArray Out() {
        out += process.readAllStandardOutput();
        return out;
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
    void badPreferences_data();
    void badPreferences();
    void unreadablePreferences();
    void check_data();
    void check();
    void stopsInOrder_data();
    void stopsInOrder();
    void secondInstanceOnTheSamePort();
};

void TestServiceProcess::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("stdoutContains");
    QTest::addColumn<QByteArray>("stderrContains");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << QByteArray("--config <file>")
                            << QByteArray();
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
    if (::geteuid() == 0) {
        run.process.setChildProcessModifier([] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(99);
        });
    }
    run.Start(profile, {QStringLiteral("--config"), profile.prefsPath});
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

void TestServiceProcess::stopsInOrder_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestServiceProcess::stopsInOrder() {
    QFETCH(int, signalNumber);
    Profile profile;
    QVERIFY(profile.Make());
    PtyBoard board;
    QVERIFY(board.isOpen());
    const QByteArray content = "SerialPortStr:\t" + board.slavePath().toUtf8() + "\n";
    QVERIFY(WriteAll(profile.prefsPath, content));

    ServiceRun run;
    run.Start(profile, {});
    QVERIFY(run.process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(run.Err().contains("<6>Ventaro service "), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(Catches(run.process.processId(), signalNumber), 15000);
    // Running without the graphics libraries.
    const QByteArray maps = ReadAll(QStringLiteral("/proc/%1/maps").arg(run.process.processId()));
    QVERIFY(maps.contains("libQt6Core"));
    QVERIFY(!maps.contains("libQt6Gui"));
    QVERIFY(!maps.contains("libQt6Widgets"));

    QCOMPARE(::kill(pid_t(run.process.processId()), signalNumber), 0);
    QVERIFY(run.Finish());
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 0);
    QVERIFY2(run.err.contains("<6>Stopping on SIG"), run.err.constData());
    QVERIFY2(run.err.endsWith("<6>Ventaro service stopped.\n"), run.err.constData());
    QCOMPARE(ReadAll(profile.prefsPath), content);
    QCOMPARE(QDir(profile.config).entryList(QDir::Files | QDir::Hidden),
             QStringList{"ventaroprefs.txt"});
}

void TestServiceProcess::secondInstanceOnTheSamePort() {
    Profile profile;
    QVERIFY(profile.Make());
    PtyBoard board;
    QVERIFY(board.isOpen());
    QVERIFY(WriteAll(profile.prefsPath, "SerialPortStr:\t" + board.slavePath().toUtf8() + "\n"));
    // The second one reads another file that names the same port.
    const QString other = QDir(profile.config).filePath(QStringLiteral("other.txt"));
    QVERIFY(WriteAll(other, "SerialPortStr:\t" + board.slavePath().toUtf8() + "\n"));

    ServiceRun first;
    first.Start(profile, {});
    QTRY_VERIFY_WITH_TIMEOUT(first.Err().contains("<6>Ventaro service "), 15000);

    ServiceRun second;
    second.Start(profile, {QStringLiteral("--config"), other});
    QVERIFY(second.Finish(10000));
    QCOMPARE(second.process.exitCode(), 75);
    QVERIFY2(second.err.startsWith("<3>Another ventaro-service (process " +
                                   QByteArray::number(first.process.processId()) +
                                   ") already uses the port \"" + board.slavePath().toUtf8() +
                                   "\""),
             second.err.constData());

    // The first goes on and stops in order.
    QVERIFY(first.process.state() == QProcess::Running);
    QTRY_VERIFY_WITH_TIMEOUT(Catches(first.process.processId(), SIGTERM), 15000);
    ::kill(pid_t(first.process.processId()), SIGTERM);
    QVERIFY(first.Finish());
    QCOMPARE(first.process.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestServiceProcess)
#include "tst_service_process.moc"
