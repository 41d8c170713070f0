// SPDX-License-Identifier: GPL-3.0-or-later
// Orderly shutdown inside the process: signals become requests on the event loop, and a
// shutdown that begins while a real modal message box is up closes the box, runs the main
// window's close sequence and shows no further dialogs.
#include "tests/ui/MainWindowRig.h"

#include "app/OrderlyShutdown.h"
#include "platform/DesktopDialogs.h"
#include "platform/ShutdownSignals.h"

#include <QApplication>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

#include <csignal>

class TestShutdown : public QObject {
    Q_OBJECT

private slots:
    void signalsBecomeRequests_data();
    void signalsBecomeRequests();
    void beginsWhileMessageBoxIsUp();
    void windowNeverShownJustQuits();
};

void TestShutdown::signalsBecomeRequests_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestShutdown::signalsBecomeRequests() {
    QFETCH(int, signalNumber);
    ShutdownSignals signals_;
    QVERIFY(signals_.IsActive());
    QSignalSpy requested(&signals_, &ShutdownSignals::requested);
    QVERIFY(requested.isValid());
    QCOMPARE(::raise(signalNumber), 0);
    QVERIFY(requested.wait());
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested.at(0).at(0).toInt(), signalNumber);
}

void TestShutdown::beginsWhileMessageBoxIsUp() {
    MainWindowRig rig;
    QVERIFY(rig.Start({{QStringLiteral("AutoLogStart:"), QStringLiteral("True")}}));
    QVERIFY(rig.window->radOn->isChecked());

    platform::DesktopDialogs boxes;
    OrderlyShutdown shutdown(&boxes);
    shutdown.SetMainWindow(rig.window.get());
    platform::SetDialogs(&shutdown);

    // The request arrives while the box's own event loop runs.
    bool boxWasUp = false;
    QTimer::singleShot(0, &shutdown, [&] {
        boxWasUp = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        shutdown.Begin();
    });
    platform::dialogs().Message(QStringLiteral("A box the user has not answered"),
                                rig.window.get());
    QVERIFY(boxWasUp);

    // The close sequence ran: logging stopped, geometry stored, the window closed.
    QTRY_VERIFY(!rig.window->isVisible());
    QVERIFY(!rig.window->Station()->Output<WindLogOutput>()->LogTimer().isActive());
    QVERIFY(!rig.window->Station()->myWeatherData());
    QCOMPARE(PrefsModule::detail::GetInt32(QStringLiteral("WindowWidth:")), 585);
    QFile log(rig.LogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().endsWith("***** Logging Stopped 2008-06-01 14:05:00 *****\n\n"));

    // From now on nothing is shown, so nothing can block the way out.
    shutdown.Message(QStringLiteral("not shown"));
    QVERIFY(!shutdown.AskAction(QStringLiteral("not asked"), {}, QStringLiteral("OK"),
                                QStringLiteral("Cancel")));
    QCOMPARE(shutdown.SaveFile({}, {}, QStringLiteral("file")), QString());
    QVERIFY(!QApplication::activeModalWidget());
    platform::SetDialogs(&rig.dialogs);
}

void TestShutdown::windowNeverShownJustQuits() {
    // A request during start-up, before the window opened: nothing of the window is stored.
    MainWindowRig rig;
    PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
    wndMain window;
    OrderlyShutdown shutdown(&rig.dialogs);
    shutdown.SetMainWindow(&window);
    shutdown.Begin();
    QVERIFY(shutdown.Begun());
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QVERIFY(!PrefsModule::detail::HasPrefsItem(QStringLiteral("WindowWidth:")));
}

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
