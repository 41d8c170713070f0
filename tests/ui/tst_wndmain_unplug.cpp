// SPDX-License-Identifier: GPL-3.0-or-later
// A board unplugged while the window runs, and plugged in again: the port is known by a
// symbolic link that the test points at a new pseudo-terminal, as a device node comes back.
#include "MainWindowRig.h"

#include <QRadioButton>
#include <QTimer>

class TestWndMainUnplug : public QObject {
    Q_OBJECT

private slots:
    void unplugAndReturn();
    void closeWhileLost();
};

namespace {

// The rig with its port named by a link to the board.
struct LinkedRig : MainWindowRig {
    QString link = folders.Path(QStringLiteral("ttyVentaro"));
    LinkedRig() {
        QFile::link(board.slavePath(), link);
        ports.names = {link};
    }
    [[nodiscard]] bool Start(const QList<std::pair<QString, QString>>& settings = {}) {
        return MainWindowRig::Start(QList<std::pair<QString, QString>>{{"SerialPortStr:", link}} +
                                    settings);
    }
};

} // namespace

void TestWndMainUnplug::unplugAndReturn() {
    LinkedRig rig;
    QVERIFY(rig.Start({{QStringLiteral("AutoLogStart:"), QStringLiteral("True")}}));
    QVERIFY(rig.Feed(MainWindowRig::Line(125, 50) + MainWindowRig::Line(250, 50),
                     QStringLiteral("10.0  MPH  N")));
    QCOMPARE(rig.window->staMax->text(), QStringLiteral("20.0"));

    // Pulled: shown at once, no message, no watchdog.
    rig.board.closeMaster();
    QFile::remove(rig.link);
    QTRY_COMPARE(rig.Reading(), QStringLiteral("Connection Lost"));
    QVERIFY(!rig.window->Station()->Timer2()->isActive());
    // The port is closed at once (an open port on a vanished device reports errors without
    // end), and the board is looked for every two seconds.
    QVERIFY(rig.window->Station()->myWeatherData() &&
            !rig.window->Station()->myWeatherData()->isOpen());
    auto* poll = rig.window->findChild<QTimer*>(QStringLiteral("ReconnectTimer"));
    QVERIFY(poll);
    QVERIFY(poll->isActive());
    QCOMPARE(poll->interval(), WindStation::ReconnectPollMs);
    QCOMPARE(WindStation::ReconnectPollMs, 2000);
    // Ticks spent on earlier connections do not count against the next one.
    rig.window->Station()->SetConnectCounter(10);

    // Logging stays on. The interval's readings from before the unplug get their line at the
    // tick; a tick without a reading while the board is gone writes none.
    const auto logText = [&rig] {
        QFile file(rig.LogPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString lineBeforeTheUnplug =
        QStringLiteral("2008-06-01 14:05:00,10.0,15.0,20.0,10.0,N,0\n");
    rig.window->Timer1_Action();
    QVERIFY2(logText().endsWith(lineBeforeTheUnplug), qPrintable(logText()));
    rig.window->Timer1_Action();
    QVERIFY2(logText().endsWith(QStringLiteral("DirectionDegrees\n") + lineBeforeTheUnplug),
             qPrintable(logText()));
    QVERIFY(rig.window->radOn->isChecked());

    // Plugged in again, as a new device behind the same name.
    PtyBoard again;
    QVERIFY(QFile::link(again.slavePath(), rig.link));
    QTRY_COMPARE_WITH_TIMEOUT(rig.Reading(), QStringLiteral("Connecting"),
                              3 * WindStation::ReconnectPollMs);
    QVERIFY(rig.window->Station()->Timer2()->isActive());
    QCOMPARE(rig.window->Station()->Timer2()->interval(), 1000);
    QVERIFY(!poll->isActive());
    // A board that takes its time to speak gets the watchdog's full wait, as after Init (the
    // tick is driven here rather than by the clock).
    rig.window->Station()->Timer2()->stop();
    rig.window->Timer2_Action();
    QCOMPARE(rig.Reading(), QStringLiteral("Connecting."));
    QVERIFY(rig.dialogs.messages.isEmpty());
    again.write(MainWindowRig::Line(500, 50));
    QTRY_COMPARE(rig.Reading(), QStringLiteral("5.0  MPH  N"));
    // The statistics survived: the day's maximum is still there.
    QCOMPARE(rig.window->staMax->text(), QStringLiteral("20.0"));
    QCOMPARE(rig.window->staMin->text(), QStringLiteral("5.0"));
    // Commands reach the new device.
    rig.window->EditAlarmTest()->trigger();
    QVERIFY(again.waitForReceived("A"));

    QVERIFY(rig.dialogs.messages.isEmpty());
    // The tick without readings while the board was gone left a gap, not a line of calm wind.
    QVERIFY2(logText().endsWith(QStringLiteral("DirectionText,DirectionDegrees\n") +
                                lineBeforeTheUnplug),
             qPrintable(logText()));
}

void TestWndMainUnplug::closeWhileLost() {
    LinkedRig rig;
    QVERIFY(rig.Start());
    QVERIFY(rig.Feed(MainWindowRig::Line(250, 50), QStringLiteral("10.0  MPH  N")));
    rig.board.closeMaster();
    QTRY_COMPARE(rig.Reading(), QStringLiteral("Connection Lost"));
    rig.CloseAndSave();
    QVERIFY(!rig.window->isVisible());
    QVERIFY(!rig.window->Station()->myWeatherData());
    QVERIFY(rig.dialogs.messages.isEmpty());
}

QTEST_MAIN(TestWndMainUnplug)
#include "tst_wndmain_unplug.moc"
