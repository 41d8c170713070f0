// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window from a start without a known board: the Preferences sheet it opens by
// itself, whose Save connects to the pseudo-terminal board and whose Cancel quits the
// application; and the About window's firmware line before and after the board's first line.
#include "MainWindowRig.h"

#include "platform/Version.h"
#include "ui/about/wndAbout.h"
#include "ui/prefs/wndPrefs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

namespace {

const QString kSetUp = QStringLiteral("Please set up your preferences.");

// The application's version numbers, as the window's title and the About window show them.
QString VersionNumbers() {
    return QStringLiteral("%1.%2.%3")
        .arg(platform::version::Major)
        .arg(platform::version::Minor)
        .arg(platform::version::Patch);
}
QString VersionLine() {
    return QStringLiteral("Version: ") + VersionNumbers();
}

// Every key of the store with its value as text.
QMap<QString, QString> StoreAsText() {
    QMap<QString, QString> items;
    for (const QString& key : PrefsModule::Keys())
        items.insert(key, PrefsModule::ToText(PrefsModule::detail::GetPrefsItem(key)));
    return items;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestWndMainFirstLaunch : public QObject {
    Q_OBJECT

private slots:
    void saveConnectsToTheChosenBoard();
    void cancelQuitsAndWritesTheStore();
    void aboutShowsTheFirmwareOfTheLastOpening_data();
    void aboutShowsTheFirmwareOfTheLastOpening();
    void savedBoardPluggedInWhileTheSheetIsUp_data();
    void savedBoardPluggedInWhileTheSheetIsUp();
    void savedBoardPluggedInWhileTheMessageIsUp();
    void trueFirstLaunchLooksForNoBoard();

private:
    // Starts without a preferences file and checks the first-launch path up to the open
    // Preferences sheet, which it gives in `prefs`.
    static void StartFirstLaunch(MainWindowRig& rig, QPointer<wndPrefs>& prefs);
    // Chooses the board's port on the first-launch sheet and saves.
    static void SaveWithTheBoard(wndPrefs* prefs);
    // Opens About from the menu and returns its version text.
    static QString AboutText(MainWindowRig& rig);
    // Closes the open About window with its Close button; whether it went.
    static bool CloseAbout();
};

void TestWndMainFirstLaunch::StartFirstLaunch(MainWindowRig& rig, QPointer<wndPrefs>& prefs) {
    QVERIFY(rig.Start({}, false));
    QCOMPARE(TheApp().SerialPortIndex, -1);
    QCOMPARE(rig.Reading(), QStringLiteral("First Launch"));
    QCOMPARE(rig.dialogs.messages, QStringList{kSetUp});
    prefs = rig.window->findChild<wndPrefs*>();
    QVERIFY(prefs);
    QVERIFY(prefs->firstlaunch);
    QVERIFY(prefs->isVisible());
    // The sheet lists the ports found at start-up; none is chosen yet.
    auto* port = prefs->findChild<QComboBox*>(QStringLiteral("popPort"));
    QVERIFY(port);
    QCOMPARE(port->count(), 1);
    QCOMPARE(port->itemText(0), rig.board.slavePath());
    QCOMPARE(port->currentIndex(), -1);
}

void TestWndMainFirstLaunch::SaveWithTheBoard(wndPrefs* prefs) {
    prefs->findChild<QComboBox*>(QStringLiteral("popPort"))->setCurrentIndex(0);
    QTest::mouseClick(prefs->findChild<QPushButton*>(QStringLiteral("pshSave")), Qt::LeftButton);
}

QString TestWndMainFirstLaunch::AboutText(MainWindowRig& rig) {
    rig.window->AppleAboutVentaro()->trigger();
    wndAbout* about = wndAbout::Current();
    if (!about || about->parentWidget() != rig.window.get() || !about->isVisible())
        return QStringLiteral("<no About window>");
    return about->findChild<QLabel*>(QStringLiteral("StaticText2"))->text();
}

bool TestWndMainFirstLaunch::CloseAbout() {
    QPointer<wndAbout> about = wndAbout::Current();
    if (!about)
        return false;
    QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("PushButton1")),
                      Qt::LeftButton);
    return QTest::qWaitFor([&] { return about.isNull(); });
}

void TestWndMainFirstLaunch::saveConnectsToTheChosenBoard() {
    MainWindowRig rig;
    QPointer<wndPrefs> prefs;
    StartFirstLaunch(rig, prefs);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!rig.window->Station()->myWeatherData());
    QVERIFY(!QFile::exists(rig.PrefsPath()));

    SaveWithTheBoard(prefs);

    // No further message: the port was found and opened, and the watchdog waits for a line.
    QCOMPARE(rig.dialogs.messages, QStringList{kSetUp});
    QTRY_VERIFY(prefs.isNull());
    QVERIFY(rig.window->isVisible());
    QCOMPARE(TheApp().SerialPortIndex, 0);
    QVERIFY(rig.window->Station()->myWeatherData());
    QVERIFY(rig.window->Station()->myWeatherData()->isOpen());
    QCOMPARE(rig.Reading(), QStringLiteral("Connecting"));
    QVERIFY(rig.window->Station()->Timer2()->isActive());

    // The board's line reaches the read-outs.
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
    QVERIFY(!rig.window->Station()->Timer2()->isActive());
    QCOMPARE(rig.window->staMax->text(), QStringLiteral("10.0"));

    // The file holds the chosen port, and the missing log file was created empty.
    const QList<QByteArray> lines = ReadFile(rig.PrefsPath()).split('\n');
    QVERIFY(lines.contains("SerialPortStr:\t" + rig.board.slavePath().toUtf8()));
    QVERIFY(lines.contains("Units:\tMPH"));
    QVERIFY(QFile::exists(rig.LogPath()));
    QCOMPARE(QFileInfo(rig.LogPath()).size(), 0);

    // The next start finds the board and connects without asking.
    rig.CloseAndSave();
    rig.window.reset();
    rig.dialogs.messages.clear();
    QVERIFY(rig.Start({}, false));
    QCOMPARE(TheApp().SerialPortIndex, 0);
    QCOMPARE(rig.dialogs.messages, QStringList());
    QVERIFY(!rig.window->findChild<wndPrefs*>());
    QVERIFY(rig.Feed(MainWindowRig::Line(125, 50), QStringLiteral("20.0  MPH  N")));
}

void TestWndMainFirstLaunch::cancelQuitsAndWritesTheStore() {
    MainWindowRig rig;
    QPointer<wndPrefs> prefs;
    StartFirstLaunch(rig, prefs);
    if (QTest::currentTestFailed())
        return;
    const QMap<QString, QString> defaults = StoreAsText();
    QVERIFY(!QFile::exists(rig.PrefsPath()));

    // An edit and a chosen port, then Cancel: the application's event loop ends at the
    // window's own request, not because its last window closed.
    prefs->findChild<QLineEdit*>(QStringLiteral("edtAlarmSpeed"))->setText(QStringLiteral("77"));
    prefs->findChild<QComboBox*>(QStringLiteral("popPort"))->setCurrentIndex(0);
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    const bool quitOnLastWindow = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QTimer::singleShot(0, prefs.data(), [&] {
        QTest::mouseClick(prefs->findChild<QPushButton*>(QStringLiteral("pshCancel")),
                          Qt::LeftButton);
    });
    // Ends the loop with code 1 should the quit never come.
    QTimer never;
    never.setSingleShot(true);
    connect(&never, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    never.start(30000);
    const int code = QApplication::exec();
    never.stop();
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
    QCOMPARE(code, 0);
    QCOMPARE(quitting.size(), 1);

    // The window's close sequence ran; nothing was opened and nothing was shown.
    QVERIFY(!rig.window->isVisible());
    QVERIFY(prefs.isNull());
    QVERIFY(!rig.window->Station()->myWeatherData());
    QCOMPARE(TheApp().SerialPortIndex, -1);
    QCOMPARE(rig.dialogs.messages, QStringList{kSetUp});

    // The last step of shutdown, as after every run of the event loop: the store is written,
    // with the defaults (none of the sheet's edits) and the window's geometry.
    TheApp().Event_Close();
    QVERIFY(QFile::exists(rig.PrefsPath()));
    PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
    PrefsModule::LoadPrefs();
    const QMap<QString, QString> written = StoreAsText();
    for (auto item = defaults.cbegin(); item != defaults.cend(); ++item)
        QCOMPARE(written.value(item.key(), QStringLiteral("<missing>")), item.value());
    QCOMPARE(written.value(QStringLiteral("AlarmSpeed:")), QStringLiteral("100"));
    QCOMPARE(written.value(QStringLiteral("SerialPortStr:")), QString());
    for (const char* key : {"WindowWidth:", "WindowHeight:", "WindowTop:", "WindowLeft:"})
        QVERIFY2(written.contains(QLatin1String(key)), key);
    QCOMPARE(written.value(QStringLiteral("WindowWidth:")), QStringLiteral("585"));
    QCOMPARE(written.value(QStringLiteral("WindowHeight:")), QStringLiteral("265"));
    QVERIFY(!QFile::exists(rig.LogPath()));
}

void TestWndMainFirstLaunch::aboutShowsTheFirmwareOfTheLastOpening_data() {
    QTest::addColumn<bool>("firstLaunch");
    QTest::newRow("first launch: no receiver, then the board is chosen") << true;
    QTest::newRow("saved board: connecting, no line yet") << false;
}

void TestWndMainFirstLaunch::aboutShowsTheFirmwareOfTheLastOpening() {
    QFETCH(bool, firstLaunch);
    MainWindowRig rig;
    QPointer<wndPrefs> prefs;
    if (firstLaunch) {
        StartFirstLaunch(rig, prefs);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!rig.window->Station()->myWeatherData());
    } else {
        QVERIFY(rig.Start());
        QCOMPARE(rig.Reading(), QStringLiteral("Connecting"));
    }
    // The version line carries the numbers of the window's title.
    QCOMPARE(rig.window->windowTitle(), QStringLiteral("Ventaro ") + VersionNumbers());

    const QString beforeLine = VersionLine() + QStringLiteral("\nFWversion: ");
    QCOMPARE(AboutText(rig), beforeLine);
    if (firstLaunch) {
        QVERIFY(CloseAbout());
        SaveWithTheBoard(prefs);
        QTRY_VERIFY(prefs.isNull());
        QCOMPARE(rig.Reading(), QStringLiteral("Connecting"));
        QCOMPARE(AboutText(rig), beforeLine);
    }

    // The first line arrives while About is open: its text was set when it opened.
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50, 110), QStringLiteral("10.0  MPH  N")));
    QCOMPARE(wndAbout::Current()->findChild<QLabel*>(QStringLiteral("StaticText2"))->text(),
             beforeLine);
    // Opening it again while open keeps the same window and text.
    QCOMPARE(AboutText(rig), beforeLine);

    QVERIFY(CloseAbout());
    QCOMPARE(AboutText(rig), VersionLine() + QStringLiteral("\nFWversion: 110"));

    // The receiver keeps the firmware of its first line: a later line does not change it.
    QVERIFY(rig.Feed(MainWindowRig::Line(125, 50, 111), QStringLiteral("20.0  MPH  N")));
    QVERIFY(CloseAbout());
    QCOMPARE(AboutText(rig), VersionLine() + QStringLiteral("\nFWversion: 110"));
    QVERIFY(CloseAbout());
    QCOMPARE(rig.dialogs.messages, firstLaunch ? QStringList{kSetUp} : QStringList());
}

void TestWndMainFirstLaunch::savedBoardPluggedInWhileTheSheetIsUp_data() {
    QTest::addColumn<bool>("edited");
    QTest::newRow("untouched sheet: closed, the board connects and logs") << false;
    QTest::newRow("edited sheet: the board is offered for the user to save") << true;
}

void TestWndMainFirstLaunch::savedBoardPluggedInWhileTheSheetIsUp() {
    QFETCH(bool, edited);
    // The saved board is a device name that does not exist yet, and no port is listed.
    MainWindowRig rig;
    const QString link = rig.folders.Path(QStringLiteral("ttyVentaro"));
    rig.ports.names = {};
    QVERIFY(rig.MakeLogFile());
    QVERIFY(rig.WritePrefs({{QStringLiteral("SerialPortStr:"), link},
                            {QStringLiteral("AutoLogStart:"), QStringLiteral("True")}}));
    const QByteArray savedPrefs = ReadFile(rig.PrefsPath());
    QVERIFY(rig.Start({}, false));

    // The described first-launch start, with the saved board looked for every two seconds.
    QCOMPARE(TheApp().SerialPortIndex, -1);
    QCOMPARE(rig.Reading(), QStringLiteral("First Launch"));
    QCOMPARE(rig.dialogs.messages, QStringList{kSetUp});
    QPointer<wndPrefs> prefs = rig.window->findChild<wndPrefs*>();
    QVERIFY(prefs && prefs->isVisible() && prefs->firstlaunch);
    auto* poll = rig.window->findChild<QTimer*>(QStringLiteral("SavedPortTimer"));
    QVERIFY(poll);
    QVERIFY(poll->isActive());
    QCOMPARE(poll->interval(), WindStation::ReconnectPollMs);
    auto* port = prefs->findChild<QComboBox*>(QStringLiteral("popPort"));
    QCOMPARE(port->count(), 0);
    auto* alarm = prefs->findChild<QLineEdit*>(QStringLiteral("edtAlarmSpeed"));
    if (edited)
        alarm->setText(QStringLiteral("77"));

    // Plugged in: the device appears and the system lists it.
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    QVERIFY(QFile::link(rig.board.slavePath(), link));
    rig.ports.names = {link};

    if (!edited) {
        QTRY_VERIFY_WITH_TIMEOUT(prefs.isNull(), 3 * WindStation::ReconnectPollMs);
        QVERIFY(!poll->isActive());
        QVERIFY(rig.window->isVisible());
        QCOMPARE(TheApp().SerialPortIndex, 0);
        QVERIFY(rig.window->Station()->myWeatherData());
        QVERIFY(rig.window->Station()->myWeatherData()->isOpen());
        QCOMPARE(rig.Reading(), QStringLiteral("Connecting"));
        // Logging starts as set, and the board's lines reach the log.
        QVERIFY(rig.window->radOn->isChecked());
        QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
        rig.window->Timer1_Action();
        QTRY_VERIFY(QFileInfo(rig.LogPath()).size() > 0);
        // Nothing was asked or written, and the application goes on.
        QCOMPARE(rig.dialogs.messages, QStringList{kSetUp});
        QCOMPARE(ReadFile(rig.PrefsPath()), savedPrefs);
        QCOMPARE(quitting.size(), 0);
        return;
    }

    // The board is offered on the open sheet; the user's edit stays, and nothing connects
    // until Save.
    QTRY_COMPARE_WITH_TIMEOUT(port->currentText(), link, 3 * WindStation::ReconnectPollMs);
    QVERIFY(!poll->isActive());
    QVERIFY(prefs->isVisible());
    QCOMPARE(port->count(), 1);
    QCOMPARE(alarm->text(), QStringLiteral("77"));
    QVERIFY(!rig.window->Station()->myWeatherData());
    QCOMPARE(rig.Reading(), QStringLiteral("First Launch"));
    QCOMPARE(ReadFile(rig.PrefsPath()), savedPrefs);

    QTest::mouseClick(prefs->findChild<QPushButton*>(QStringLiteral("pshSave")), Qt::LeftButton);
    QTRY_VERIFY(prefs.isNull());
    QCOMPARE(TheApp().SerialPortIndex, 0);
    QVERIFY(rig.window->Station()->myWeatherData()->isOpen());
    QCOMPARE(settings::AlarmSpeed.Text(), QStringLiteral("77"));
    QCOMPARE(settings::SerialPortStr.Text(), link);
    QCOMPARE(quitting.size(), 0);
}

void TestWndMainFirstLaunch::savedBoardPluggedInWhileTheMessageIsUp() {
    MainWindowRig rig;
    const QString link = rig.folders.Path(QStringLiteral("ttyVentaro"));
    rig.ports.names = {};
    QVERIFY(rig.MakeLogFile());
    QVERIFY(rig.WritePrefs({{QStringLiteral("SerialPortStr:"), link},
                            {QStringLiteral("AutoLogStart:"), QStringLiteral("True")}}));
    const QByteArray savedPrefs = ReadFile(rig.PrefsPath());
    bool looking = false;
    rig.dialogs.onMessage = [&](const QString&) {
        auto* poll = rig.window->findChild<QTimer*>(QStringLiteral("SavedPortTimer"));
        looking = poll && poll->isActive();
        QFile::link(rig.board.slavePath(), link);
        rig.ports.names = {link};
    };
    QVERIFY(rig.Start({}, false));

    // Looked for from the moment the message was raised; found when it was answered, so no
    // sheet follows it.
    QVERIFY(looking);
    QCOMPARE(rig.dialogs.messages, QStringList{kSetUp});
    QVERIFY(!rig.window->findChild<wndPrefs*>());
    QCOMPARE(TheApp().SerialPortIndex, 0);
    QVERIFY(rig.window->Station()->myWeatherData()->isOpen());
    QCOMPARE(rig.Reading(), QStringLiteral("Connecting"));
    QVERIFY(rig.window->radOn->isChecked());
    QVERIFY(!rig.window->findChild<QTimer*>(QStringLiteral("SavedPortTimer"))->isActive());
    QCOMPARE(ReadFile(rig.PrefsPath()), savedPrefs);
}

void TestWndMainFirstLaunch::trueFirstLaunchLooksForNoBoard() {
    MainWindowRig rig;
    QPointer<wndPrefs> prefs;
    StartFirstLaunch(rig, prefs);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!rig.window->findChild<QTimer*>(QStringLiteral("SavedPortTimer")));
    QVERIFY(prefs->isVisible());
}

QTEST_MAIN(TestWndMainFirstLaunch)
#include "tst_wndmain_firstlaunch.moc"
