// SPDX-License-Identifier: GPL-3.0-or-later
// Closing the main window to the system tray, with a real tray: the program runs on its own X
// server (Xvfb) and a private session bus on which the test serves a StatusNotifierWatcher,
// the freedesktop tray host's service. Qt then puts its icon in that tray over D-Bus, as on a
// desktop with a tray; the offscreen platform has none.
#include "MainWindowRig.h"

#include "app/OrderlyShutdown.h"
#include "platform/ShutdownSignals.h"
#include "prefs/PrefsModule.h"
#include "ui/alerts/AlertsTray.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QRadioButton>
#include <QSystemTrayIcon>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

namespace {

// The tray host's registry, as a desktop's tray serves it: items register, and the host says
// it is there. Served by this program started again as a child ("--tray-host"), which prints
// each registration on its output.
class StatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ Items)

public:
    bool HostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }
    QStringList Items() const { return pItems; }

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        pItems << service;
        std::printf("registered %s\n", qPrintable(service));
        std::fflush(stdout);
        emit StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList pItems;
};

int ServeTrayHost(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    StatusNotifierWatcher watcher;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// An X server and a session bus of the test's own, with the watcher served on a thread of its
// own (Qt asks the watcher synchronously from the window's thread).
struct TrayDesktop {
    QProcess x;
    QProcess bus;
    QProcess host;
    QStringList registered;
    QString problem;

    bool Start(const char* program) {
        // The helpers end with the test, even when it crashes.
        for (QProcess* p : {&x, &bus, &host})
            p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        x.start(QStringLiteral("Xvfb"),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                 QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                 QStringLiteral("1024x768x24")});
        if (!x.waitForStarted() || !x.waitForReadyRead(15000))
            return Fail(QStringLiteral("Xvfb did not start"));
        const QByteArray display = x.readLine().trimmed();
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
        if (!bus.waitForStarted() || !bus.waitForReadyRead(15000))
            return Fail(QStringLiteral("dbus-daemon did not start"));
        const QByteArray address = bus.readLine().trimmed();
        if (display.isEmpty() || address.isEmpty())
            return Fail(QStringLiteral("no display or bus address"));
        qputenv("DISPLAY", ":" + display);
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("QT_QPA_PLATFORMTHEME");
        host.start(QString::fromLocal8Bit(program), {QStringLiteral("--tray-host")});
        if (!host.waitForStarted() || !host.waitForReadyRead(15000) ||
            host.readLine().trimmed() != "ready")
            return Fail(QStringLiteral("the tray host did not start"));
        return true;
    }

    // Registrations the tray host has had so far.
    QStringList Registered() {
        host.waitForReadyRead(100);
        while (host.canReadLine()) {
            const QString line = QString::fromUtf8(host.readLine().trimmed());
            if (line.startsWith(QLatin1String("registered ")))
                registered << line.mid(11);
        }
        return registered;
    }

    ~TrayDesktop() {
        for (QProcess* p : {&host, &bus, &x}) {
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

private:
    bool Fail(const QString& why) {
        problem = why;
        return false;
    }
};

TrayDesktop* gDesktop = nullptr;

} // namespace

class TestWndMainTray : public QObject {
    Q_OBJECT

private slots:
    void iconIsInTheTray();
    void closeKeepsRunningInTheTray_data();
    void closeKeepsRunningInTheTray();
    void quitEndsTheRunFromTheTrayToo_data();
    void quitEndsTheRunFromTheTrayToo();
    void viewMenuKeepsRunningInTheTray();
};

void TestWndMainTray::iconIsInTheTray() {
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    MainWindowRig rig;
    QVERIFY(rig.Start());
    auto* tray = rig.window->findChild<AlertsTray*>();
    QVERIFY(tray);
    QVERIFY(tray->InTray());
    // The icon registered itself with the desktop's tray.
    QTRY_VERIFY(!gDesktop->Registered().isEmpty());
}

void TestWndMainTray::closeKeepsRunningInTheTray_data() {
    QTest::addColumn<bool>("keepInTray");
    QTest::newRow("kept in the tray: the window hides, the station goes on") << true;
    QTest::newRow("not kept: closing ends the run") << false;
}

void TestWndMainTray::closeKeepsRunningInTheTray() {
    QFETCH(bool, keepInTray);
    MainWindowRig rig;
    QVERIFY(rig.MakeLogFile());
    QVERIFY(rig.Start({{QStringLiteral("AutoLogStart:"), QStringLiteral("True")},
                       {QStringLiteral("KeepInTray:"),
                        keepInTray ? QStringLiteral("True") : QStringLiteral("False")}}));
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
    QVERIFY(rig.window->radOn->isChecked());
    auto* tray = rig.window->findChild<AlertsTray*>();
    QVERIFY(tray && tray->InTray());

    rig.window->close();
    if (!keepInTray) {
        QVERIFY(!rig.window->isVisible());
        QVERIFY(!rig.window->Station()->myWeatherData());
        QTRY_VERIFY(QFile(rig.LogPath()).size() > 0);
        QFile log(rig.LogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("***** Logging Stopped "));
        return;
    }

    // Hidden, still reading and logging: the tray shows the wind.
    QVERIFY(!rig.window->isVisible());
    QVERIFY(rig.window->Station()->myWeatherData());
    QVERIFY(rig.window->Station()->myWeatherData()->isOpen());
    QVERIFY(rig.window->radOn->isChecked());
    rig.board.write(MainWindowRig::Line(125, 50));
    QTRY_COMPARE(tray->ToolTip(), QStringLiteral("Ventaro: 20.0 MPH"));

    // Its Show brings the window back; closing hides it again.
    tray->ShowAction()->trigger();
    QTRY_VERIFY(rig.window->isVisible());
    rig.window->close();
    QVERIFY(!rig.window->isVisible());
    QVERIFY(rig.window->Station()->myWeatherData());

    // Its Quit ends the run: the window's close sequence stops logging and the station.
    tray->QuitAction()->trigger();
    QTRY_VERIFY(!rig.window->Station()->myWeatherData());
    QFile log(rig.LogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("***** Logging Stopped "));
}

void TestWndMainTray::quitEndsTheRunFromTheTrayToo_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("inTray"); // the window was closed to the tray first
    QTest::newRow("File > Quit, window shown") << "menu" << false;
    QTest::newRow("SIGTERM, window shown") << "signal" << false;
    QTest::newRow("SIGTERM, window kept in the tray") << "signal" << true;
}

void TestWndMainTray::quitEndsTheRunFromTheTrayToo() {
    QFETCH(QString, how);
    QFETCH(bool, inTray);
    MainWindowRig rig;
    QVERIFY(rig.MakeLogFile());
    QVERIFY(rig.Start({{QStringLiteral("AutoLogStart:"), QStringLiteral("True")},
                       {QStringLiteral("KeepInTray:"), QStringLiteral("True")}}));
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
    auto* tray = rig.window->findChild<AlertsTray*>();
    QVERIFY(tray && tray->InTray());
    // Stop signals reach the window as the program wires them.
    ShutdownSignals stopSignals;
    OrderlyShutdown shutdown(&rig.dialogs);
    shutdown.SetMainWindow(rig.window.get(), [&rig] { rig.window->Quit(); });
    QObject::connect(&stopSignals, &ShutdownSignals::requested, &shutdown, &OrderlyShutdown::Begin);
    if (inTray) {
        rig.window->close();
        QVERIFY(!rig.window->isVisible());
        QVERIFY(rig.window->Station()->myWeatherData());
    }
    QVERIFY(!PrefsModule::detail::HasPrefsItem(QStringLiteral("WindowWidth:")));

    if (how == QLatin1String("menu"))
        rig.window->FileQuit()->trigger();
    else
        QCOMPARE(::raise(SIGTERM), 0);

    // The close sequence ran: the board let go, the stop banner written, the place stored.
    QTRY_VERIFY(!rig.window->Station()->myWeatherData());
    QVERIFY(!rig.window->isVisible());
    QFile log(rig.LogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("***** Logging Stopped "));
    QCOMPARE(PrefsModule::detail::GetInt32(QStringLiteral("WindowWidth:")), 585);
    QCOMPARE(PrefsModule::detail::GetInt32(QStringLiteral("WindowHeight:")), 265);
    QVERIFY(PrefsModule::detail::HasPrefsItem(QStringLiteral("WindowTop:")));
    QVERIFY(PrefsModule::detail::HasPrefsItem(QStringLiteral("WindowLeft:")));
}

// "Keep running in the tray" is a checkable item of the View menu: checked as stored, and
// its toggle is stored, written, and followed by the next close.
void TestWndMainTray::viewMenuKeepsRunningInTheTray() {
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("KeepInTray:"), QStringLiteral("False")}}));
    QAction* keep = rig.window->MenuItem(QStringLiteral("ViewKeepInTray"));
    QVERIFY(keep);
    QCOMPARE(keep->text(), QStringLiteral("Keep running in the tray"));
    QVERIFY(keep->isCheckable());
    QVERIFY(!keep->isChecked());
    keep->trigger();
    QVERIFY(keep->isChecked());
    QFile prefs(PrefsModule::FilePath());
    QVERIFY(prefs.open(QIODevice::ReadOnly));
    QVERIFY(prefs.readAll().contains("KeepInTray:\tTrue"));
    rig.window->close();
    QVERIFY(!rig.window->isVisible());
    QVERIFY(rig.window->Station()->myWeatherData()); // in the tray, still running
}

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--tray-host") == 0)
        return ServeTrayHost(argc, argv);
    TrayDesktop desktop;
    if (!desktop.Start(argv[0])) {
        std::fprintf(stderr, "SKIP: no tray desktop: %s\n", qPrintable(desktop.problem));
        return 77; // CTest's skip code for this test
    }
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    gDesktop = &desktop;
    TestWndMainTray test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wndmain_tray.moc"
