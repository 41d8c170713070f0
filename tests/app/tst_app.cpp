// SPDX-License-Identifier: GPL-3.0-or-later
// The application object's start-up and its last step of shutdown: the preferences store
// brought up (defaults, then the file), the saved serial port found among the ports present,
// debug mode from the marker file beside the application, and the file written at close.
#include "FixedSerialPorts.h"
#include "RecordingDialogs.h"
#include "TempFolders.h"

#include "app/App.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "station/StationStartup.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <optional>

namespace {

// Answers each call with the next list of a script, then keeps giving the last one: a port
// list that changes while start-up walks it.
class ChangingSerialPorts : public platform::SerialPorts {
public:
    explicit ChangingSerialPorts(QList<QStringList> script) : script(std::move(script)) {}
    QStringList Names() const override {
        const qsizetype at = std::min(calls++, script.size() - 1);
        return at < 0 ? QStringList() : script.at(at);
    }
    QList<QStringList> script;
    mutable qsizetype calls = 0;
};

// One start of the program: every folder in a fresh temporary folder, message boxes recorded,
// the port list the test sets, and the application object as a new process has it.
struct AppWorld {
    TempFolders folders;
    RecordingDialogs dialogs;
    FixedSerialPorts ports;
    platform::ScopedFolders scopedFolders{&folders};
    platform::ScopedDialogs scopedDialogs{&dialogs};
    platform::ScopedSerialPorts scopedPorts{&ports};

    AppWorld() { TheApp() = App(); }
    ~AppWorld() { TheApp() = App(); }

    QString PrefsPath() const {
        return QDir(folders.Preferences()).filePath(QStringLiteral("ventaroprefs.txt"));
    }

    static void Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    QByteArray ReadPrefs() const {
        QFile file(PrefsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

class TstApp : public QObject {
    Q_OBJECT
    std::optional<AppWorld> pWorld;

private slots:
    void init() { pWorld.emplace(); }
    void cleanup() { pWorld.reset(); }

    void constructedState() {
        const App app;
        QCOMPARE(app.DebugMode, false);
        QCOMPARE(app.SerialPortIndex, 0);
        QCOMPARE(app.SerialPortList, QStringList());
    }

    void portDiscovery_data() {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QByteArray>("prefs"); // the preferences file; a null array: no file
        QTest::addColumn<qint32>("index");

        const QStringList two{QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")};
        QTest::newRow("first run without a file chooses nothing") << two << QByteArray() << -1;
        QTest::newRow("saved port present is chosen")
            << two << QByteArray("SerialPortStr:\tttyUSB0\n") << 1;
        QTest::newRow("saved port absent chooses nothing")
            << two << QByteArray("SerialPortStr:\tttyUSB1\n") << -1;
        QTest::newRow("no ports at all: empty list, nothing chosen")
            << QStringList() << QByteArray("SerialPortStr:\tttyUSB0\n") << -1;
        QTest::newRow("letter case is ignored")
            << two << QByteArray("SerialPortStr:\tTTYusb0\n") << 1;
        QTest::newRow("two matches: the later port wins")
            << QStringList{"ttyUSB0", "ttyS0", "TTYUSB0", "ttyS1"}
            << QByteArray("SerialPortStr:\tttyUSB0\n") << 2;
        QTest::newRow("saved empty name matches no port")
            << two << QByteArray("SerialPortStr:\t\n") << -1;
        QTest::newRow("part of a name is no match")
            << two << QByteArray("SerialPortStr:\tttyUSB\n") << -1;
        QTest::newRow("device path of a simulated board")
            << QStringList{"ttyS0", "/dev/pts/7"} << QByteArray("SerialPortStr:\t/dev/pts/7\n")
            << 1;
    }
    void portDiscovery() {
        QFETCH(QStringList, ports);
        QFETCH(QByteArray, prefs);
        QFETCH(qint32, index);
        pWorld->ports.names = ports;
        if (!prefs.isNull())
            AppWorld::Write(pWorld->PrefsPath(), prefs);

        TheApp().Event_Open();

        QCOMPARE(TheApp().SerialPortIndex, index);
        QCOMPARE(TheApp().SerialPortList, ports); // every port, in the system's order
        QCOMPARE(pWorld->dialogs.messages, QStringList());
    }

    // The port count is asked again before every pass, and a list that changes meanwhile
    // never makes start-up read past its end.
    void portListChangingDuringDiscovery_data() {
        QTest::addColumn<QList<QStringList>>("script"); // the list at each call
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<qint32>("index");
        QTest::newRow("a port unplugged during discovery ends the list")
            << QList<QStringList>{{"A", "B", "C"}, {"A", "B", "C"}, {"A", "B"}} << "C"
            << QStringList{"A", "B"} << -1;
        QTest::newRow("a port plugged in during discovery is listed and can match")
            << QList<QStringList>{{"A"}, {"A", "B"}} << "b" << QStringList{"A", "B"} << 1;
        QTest::newRow("every port gone after the first pass")
            << QList<QStringList>{{"A", "B"}, {}} << "A" << QStringList{"A"} << 0;
    }
    void portListChangingDuringDiscovery() {
        QFETCH(QList<QStringList>, script);
        QFETCH(QString, saved);
        QFETCH(QStringList, listed);
        QFETCH(qint32, index);
        ChangingSerialPorts changing(script);
        platform::ScopedSerialPorts scoped(&changing);
        AppWorld::Write(pWorld->PrefsPath(), "SerialPortStr:\t" + saved.toUtf8() + "\n");

        TheApp().Event_Open();

        QCOMPARE(TheApp().SerialPortList, listed);
        QCOMPARE(TheApp().SerialPortIndex, index);
        QCOMPARE(pWorld->dialogs.messages, QStringList());
    }

    void debugMode_data() {
        QTest::addColumn<QString>("folder"); // where "Debug.txt" is put; empty: nowhere
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("debug");
        QTest::newRow("no marker file") << "" << QByteArray() << false;
        QTest::newRow("empty marker beside the application") << "app" << QByteArray() << true;
        QTest::newRow("marker content is never read") << "app" << QByteArray("false\n") << true;
        QTest::newRow("marker in the Documents folder has no effect")
            << "Documents" << QByteArray() << false;
        QTest::newRow("marker in the preferences folder has no effect")
            << "config" << QByteArray() << false;
        QTest::newRow("marker in the resources folder has no effect")
            << "app/resources" << QByteArray() << false;
    }
    void debugMode() {
        QFETCH(QString, folder);
        QFETCH(QByteArray, content);
        QFETCH(bool, debug);
        if (!folder.isEmpty())
            AppWorld::Write(pWorld->folders.Path(folder + QStringLiteral("/Debug.txt")), content);

        TheApp().Event_Open();

        QCOMPARE(TheApp().DebugMode, debug);
        QCOMPARE(pWorld->dialogs.messages, QStringList());
    }

    // Debug mode can also be asked for on the command line, where the program's folder is not
    // the user's to write; the marker file still counts without it.
    void debugOption_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<bool>("debug");
        QTest::newRow("--debug") << QStringList{"ventaro", "--debug"} << false << true;
        QTest::newRow("--debug among others")
            << QStringList{"ventaro-service", "--config", "a.txt", "--debug"} << false << true;
        QTest::newRow("no option, no marker") << QStringList{"ventaro"} << false << false;
        QTest::newRow("the program's own name is no option")
            << QStringList{"--debug"} << false << false;
        QTest::newRow("no option, marker") << QStringList{"ventaro"} << true << true;
    }
    void debugOption() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, marker);
        QFETCH(bool, debug);
        if (marker)
            AppWorld::Write(pWorld->folders.Path(QStringLiteral("app/Debug.txt")), QByteArray());
        QCOMPARE(StationStartup::DebugRequested(arguments), debug);
    }

    void firstRunHasDefaultsAndWritesNothing() {
        // A value from before start-up is dropped: the store starts afresh.
        PrefsModule::detail::SetPrefsItem(QStringLiteral("Stale:"), QStringLiteral("x"));

        TheApp().Event_Open();

        QCOMPARE(PrefsModule::FileName(), QStringLiteral("ventaroprefs.txt"));
        QCOMPARE(PrefsModule::FilePath(), pWorld->PrefsPath());
        QVERIFY(!PrefsModule::detail::HasPrefsItem(QStringLiteral("Stale:")));
        QCOMPARE(PrefsModule::detail::GetInt32(QStringLiteral("PrefFileVer")), 1);
        QCOMPARE(PrefsModule::detail::GetText(QStringLiteral("Units:")), QStringLiteral("MPH"));
        QCOMPARE(PrefsModule::detail::GetText(QStringLiteral("WindDataFilePath:")),
                 QDir(pWorld->folders.Documents()).filePath(QStringLiteral("WindData.csv")));
        QVERIFY(!QFileInfo::exists(pWorld->PrefsPath()));
        QVERIFY(!QFileInfo::exists(
            QDir(pWorld->folders.Documents()).filePath(QStringLiteral("WindData.csv"))));
        QCOMPARE(pWorld->dialogs.messages, QStringList());
    }

    void fileOverridesDefaultsAtOpen() {
        AppWorld::Write(pWorld->PrefsPath(), "Units:\tKPH\nPrefFileVer\t7\n");

        TheApp().Event_Open();

        QCOMPARE(PrefsModule::detail::GetText(QStringLiteral("Units:")), QStringLiteral("KPH"));
        QCOMPARE(PrefsModule::detail::GetInt32(QStringLiteral("PrefFileVer")), 7);
        QCOMPARE(PrefsModule::detail::GetText(QStringLiteral("AlarmSpeed:")),
                 QStringLiteral("100"));
        QCOMPARE(pWorld->dialogs.messages, QStringList());
    }

    void closeWritesThePreferencesFile() {
        pWorld->ports.names = {QStringLiteral("ttyUSB0")};
        TheApp().Event_Open();
        QVERIFY(!QFileInfo::exists(pWorld->PrefsPath()));
        // What the main window stores while it closes, and a choice made in the preferences.
        PrefsModule::detail::SetPrefsItem(QStringLiteral("WindowTop:"), qint32(40));
        PrefsModule::detail::SetPrefsItem(QStringLiteral("SerialPortStr:"),
                                          QStringLiteral("ttyUSB0"));

        TheApp().Event_Close();

        const QString saved = QString::fromUtf8(pWorld->ReadPrefs());
        const QStringList lines = saved.split(QLatin1Char('\n'));
        QVERIFY(lines.contains(QStringLiteral("PrefFileVer\t1")));
        QVERIFY(lines.contains(QStringLiteral("Units:\tMPH")));
        QVERIFY(lines.contains(QStringLiteral("Sensor5Name:\tSensor5")));
        QVERIFY(lines.contains(QStringLiteral("WindowTop:\t40")));
        QVERIFY(lines.contains(QStringLiteral("SerialPortStr:\tttyUSB0")));

        // The next start finds the port that was saved.
        TheApp() = App();
        TheApp().Event_Open();
        QCOMPARE(TheApp().SerialPortIndex, 0);
        QCOMPARE(PrefsModule::detail::GetInt32(QStringLiteral("WindowTop:")), 40);
        QCOMPARE(pWorld->dialogs.messages, QStringList());
    }
};

QTEST_GUILESS_MAIN(TstApp)
#include "tst_app.moc"
