// SPDX-License-Identifier: GPL-3.0-or-later
// What the service reads before it runs: its command line, the preferences file (read only,
// over the window's defaults) and the locks that keep a second service off the same port or
// log file.
#include "ChildProfile.h"
#include "RecordingDialogs.h"
#include "TempFolders.h"

#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "service/InstanceLock.h"
#include "service/ServiceOptions.h"
#include "service/ServicePrefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestServiceSetup : public QObject {
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();

    void badPreferences_data();
    void badPreferences();
    void unreadablePreferences();
    void defaultsUnderTheFile();
    void defaultFileIsTheWindows();

    void lockKeepsSecondHolderOff();
    void lockOfDeadProcessIsTakenOver();
    void lockNamesResolveLinks();
};

void TestServiceSetup::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("configPath");
    QTest::addColumn<QString>("outputContains");
    using A = ServiceOptions::Action;
    QTest::newRow("nothing: run on the window's file") << QStringList{} << int(A::Run) << ""
                                                       << "";
    QTest::newRow("--config FILE")
        << QStringList{"--config", "/etc/v.txt"} << int(A::Run) << "/etc/v.txt"
        << "";
    QTest::newRow("--config=FILE")
        << QStringList{"--config=/etc/v.txt"} << int(A::Run) << "/etc/v.txt"
        << "";
    QTest::newRow("--check with --config")
        << QStringList{"--check", "--config", "a.txt"} << int(A::Check) << "a.txt"
        << "";
    QTest::newRow("--debug") << QStringList{"--debug"} << int(A::Run) << ""
                             << "";
    QTest::newRow("--help names --debug") << QStringList{"--help"} << int(A::Help) << ""
                                          << "--debug";
    QTest::newRow("--help") << QStringList{"--help"} << int(A::Help) << ""
                            << "--config <file>";
    QTest::newRow("-h") << QStringList{"-h"} << int(A::Help) << ""
                        << "--check";
    QTest::newRow("--version") << QStringList{"--version"} << int(A::Version) << ""
                               << "ventaro-service 1.";
    QTest::newRow("unknown option") << QStringList{"--daemon"} << int(A::Error) << ""
                                    << "Unknown option 'daemon'";
    QTest::newRow("--config without a file") << QStringList{"--config"} << int(A::Error) << ""
                                             << "Missing value after '--config'";
    QTest::newRow("--config with an empty file name")
        << QStringList{"--config", ""} << int(A::Error) << ""
        << "needs a file name";
    QTest::newRow("a stray argument") << QStringList{"prefs.txt"} << int(A::Error) << ""
                                      << "Unexpected argument: prefs.txt";
}

void TestServiceSetup::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, configPath);
    QFETCH(QString, outputContains);
    const ServiceOptions options =
        ServiceOptions::Parse(QStringList{QStringLiteral("ventaro-service")} + arguments);
    QCOMPARE(int(options.action), action);
    QCOMPARE(options.configPath, configPath);
    QVERIFY2(options.output.contains(outputContains), qPrintable(options.output));
}

void TestServiceSetup::badPreferences_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("messageContains");
    QTest::newRow("missing file") << "missing" << QByteArray() << "does not exist";
    QTest::newRow("a folder") << "folder" << QByteArray() << "is not a regular file";
    QTest::newRow("a FIFO") << "fifo" << QByteArray() << "is not a regular file";
    QTest::newRow("empty file") << "file" << QByteArray() << "names no serial port";
    QTest::newRow("no port key") << "file" << QByteArray("Units:\tKPH\nAutoLogStart:\tTrue\n")
                                 << "names no serial port";
    QTest::newRow("port key empty")
        << "file" << QByteArray("SerialPortStr:\t\n") << "names no serial port";
    QTest::newRow("port of blanks")
        << "file" << QByteArray("SerialPortStr:\t   \n") << "names no serial port";
    QByteArray garbage;
    for (int i = 0; i < 5000; ++i)
        garbage += char((i * 7919 + 13) % 256);
    QTest::newRow("garbage bytes") << "file" << garbage << "names no serial port";
}

void TestServiceSetup::badPreferences() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, messageContains);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("prefs.txt"));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("file"))
        QVERIFY(WriteAll(path, content));

    RecordingDialogs dialogs;
    platform::ScopedDialogs scoped(&dialogs);
    QString error;
    {
        ServicePrefs prefs;
        QVERIFY(!prefs.Load(path, &error));
    }
    QVERIFY2(error.contains(messageContains), qPrintable(error));
    QVERIFY2(error.contains(QFileInfo(path).absoluteFilePath()), qPrintable(error));
    // Nothing was written or made.
    if (kind == QLatin1String("file"))
        QCOMPARE(ReadAll(path), content);
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
             kind == QLatin1String("missing") ? QStringList() : QStringList{"prefs.txt"});
}

void TestServiceSetup::unreadablePreferences() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("prefs.txt"));
    QVERIFY(WriteAll(path, "SerialPortStr:\t/dev/ttyUSB0\n"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    if (QFile(path).open(QIODevice::ReadOnly))
        QSKIP("this process reads files whatever their mode (root); the child-process test "
              "covers it as an ordinary user");
    ServicePrefs prefs;
    QString error;
    QVERIFY(!prefs.Load(path, &error));
    QVERIFY2(error.contains(QStringLiteral("cannot be read")), qPrintable(error));
}

void TestServiceSetup::defaultsUnderTheFile() {
    // The same keys and defaults as the window: what the file holds wins, what it lacks keeps
    // the window's default, and loading never writes the file.
    TempFolders folders;
    platform::ScopedFolders scopedFolders(&folders);
    RecordingDialogs dialogs;
    platform::ScopedDialogs scoped(&dialogs);
    const QString path = folders.Path(QStringLiteral("elsewhere/station.txt"));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QByteArray content = "SerialPortStr:\t/dev/ttyUSB7\nUnits:\tKPH\nAutoLogStart:\tTrue\n";
    QVERIFY(WriteAll(path, content));
    const QDateTime modified = QFileInfo(path).lastModified();

    {
        ServicePrefs prefs;
        QString error;
        QVERIFY2(prefs.Load(path, &error), qPrintable(error));
        QCOMPARE(prefs.FilePath(), path);
        QCOMPARE(prefs.PortName(), QStringLiteral("/dev/ttyUSB7"));
        QVERIFY(prefs.AutoLogStart());
        QCOMPARE(PrefsModule::detail::GetText(QStringLiteral("Units:")), QStringLiteral("KPH"));
        QCOMPARE(PrefsModule::detail::GetText(QStringLiteral("LogInterval:")), QStringLiteral("3"));
        QCOMPARE(PrefsModule::detail::GetText(QStringLiteral("LiveDisplayInterval:")),
                 QStringLiteral("Off"));
        // The log's default is in the Documents folder, not beside the chosen file.
        QCOMPARE(prefs.LogPath(), QDir(folders.Documents()).filePath("WindData.csv"));
        QCOMPARE(PrefsModule::FilePath(), path);
    }
    QCOMPARE(dialogs.messages, QStringList());
    QCOMPARE(ReadAll(path), content);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"station.txt"});
    // The folders in force are the test's again.
    QCOMPARE(platform::folders().Preferences(), folders.Preferences());
}

void TestServiceSetup::defaultFileIsTheWindows() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    QCOMPARE(ServicePrefs::DefaultPath(), QDir(home.path()).filePath("ventaroprefs.txt"));
    ServicePrefs prefs;
    QString error;
    QVERIFY(!prefs.Load(QString(), &error));
    QVERIFY2(error.contains(QStringLiteral("--config FILE")), qPrintable(error));
    qunsetenv("XDG_CONFIG_HOME");
}

void TestServiceSetup::lockKeepsSecondHolderOff() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("WindData.csv"));
    QString error;
    {
        InstanceLock first(dir.path());
        QVERIFY2(first.Take(QStringLiteral("port"), QStringLiteral("ttyUSB0"), &error),
                 qPrintable(error));
        QVERIFY2(first.Take(QStringLiteral("wind log"), log, &error), qPrintable(error));

        // QLockFile refuses a second lock within one process only through its own object: a
        // second object in this process is how a second service looks.
        InstanceLock second(dir.path());
        QVERIFY(!second.Take(QStringLiteral("port"), QStringLiteral("ttyUSB0"), &error));
        QVERIFY2(error.contains(QStringLiteral("already uses the port \"/dev/ttyUSB0\"")),
                 qPrintable(error));
        QVERIFY2(error.contains(QString::number(QCoreApplication::applicationPid())),
                 qPrintable(error));
        QVERIFY(!second.Take(QStringLiteral("wind log"), log, &error));
        QVERIFY2(error.contains(QStringLiteral("the wind log \"%1\"").arg(log)), qPrintable(error));
        // Another port and another log are free.
        QVERIFY(second.Take(QStringLiteral("port"), QStringLiteral("ttyUSB1"), &error));
        QVERIFY(second.Take(QStringLiteral("wind log"), log + "2", &error));
    }
    // Released with their holder.
    InstanceLock third(dir.path());
    QVERIFY2(third.Take(QStringLiteral("port"), QStringLiteral("ttyUSB0"), &error),
             qPrintable(error));
}

void TestServiceSetup::lockOfDeadProcessIsTakenOver() {
    // A service killed with SIGKILL leaves its lock file: the next one takes it over.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    InstanceLock lock(dir.path());
    const QString path = lock.LockPath(QStringLiteral("ttyUSB0"));
    // QLockFile's own format: pid, application name, host name.
    QVERIFY(
        WriteAll(path, "999999\nventaro-service\n" + QSysInfo::machineHostName().toUtf8() + "\n"));
    QString error;
    QVERIFY2(lock.Take(QStringLiteral("port"), QStringLiteral("ttyUSB0"), &error),
             qPrintable(error));
}

void TestServiceSetup::lockNamesResolveLinks() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString real = dir.filePath(QStringLiteral("WindData.csv"));
    QVERIFY(WriteAll(real, ""));
    const QString link = dir.filePath(QStringLiteral("log-link.csv"));
    QVERIFY(QFile::link(real, link));
    QCOMPARE(InstanceLock::ResolvedPath(link), real);
    QCOMPARE(InstanceLock::ResolvedPath(QStringLiteral("ttyS0")), QStringLiteral("/dev/ttyS0"));
    InstanceLock lock(dir.path());
    QCOMPARE(lock.LockPath(link), lock.LockPath(real));
    QVERIFY(lock.LockPath(QStringLiteral("ttyUSB0")) != lock.LockPath(QStringLiteral("ttyUSB1")));
    QVERIFY(lock.LockPath(real).startsWith(dir.path() + "/ventaro-service-"));
}

QTEST_GUILESS_MAIN(TestServiceSetup)
#include "tst_servicesetup.moc"
