// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's "Home Automation…" command with a real broker: the window opens with the
// running connection's state, and its Save makes the station follow the new settings.
#include "../mqtt/BrokerRig.h"
#include "MainWindowRig.h"

#include "mqtt/MqttOutput.h"
#include "mqtt/MqttPublisher.h"
#include "ui/mqtt/wndHomeAutomation.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Drives the main window's Home Automation command against a local broker started in a temporary
// folder. The rig starts the window with MQTT enabled and pointed at that broker's port. The test
// waits for the station's publisher to report "connected", then opens the window from the menu and
// checks that it shows the same state with the enabled box ticked. Unticking the box and pressing
// Save must drop the station's publisher and close the window, with no message shown.
class TestWndMainHomeAutomation : public QObject {
    Q_OBJECT
private slots:
    void menuOpensTheWindowAndSaveIsFollowed() {
        QTemporaryDir folder;
        LocalBroker broker(folder.path());
        QVERIFY(broker.Start());
        MainWindowRig rig;
        QVERIFY(rig.Start({{QStringLiteral("MqttEnabled:"), QStringLiteral("True")},
                           {QStringLiteral("MqttHost:"), QStringLiteral("127.0.0.1")},
                           {QStringLiteral("MqttPort:"), QString::number(broker.port())}}));
        WindStation* station = rig.window->Station();
        QVERIFY(station->Output<MqttOutput>()->Publisher());
        // A retrying compare, because the publisher exists at once but reaches "connected" only
        // after the broker answers.
        QTRY_COMPARE(station->Output<MqttOutput>()->Publisher()->Client().StateText(),
                     QStringLiteral("connected"));

        QAction* item = rig.window->MenuItem(QStringLiteral("EditHomeAutomation"));
        QVERIFY(item);
        item->trigger();
        auto* window = rig.window->findChild<wndHomeAutomation*>();
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("staMqttState"))->text(),
                 QStringLiteral("connected"));
        QVERIFY(window->findChild<QCheckBox*>(QStringLiteral("chkMqttEnabled"))->isChecked());

        window->findChild<QCheckBox*>(QStringLiteral("chkMqttEnabled"))->setChecked(false);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("pshSave")),
                          Qt::LeftButton);
        // Checked straight after the click with no waiting, so Save has to apply the settings to
        // the station at once, while the window's disappearance is only awaited below.
        QVERIFY(!station->Output<MqttOutput>()->Publisher());
        QTRY_VERIFY(!rig.window->findChild<wndHomeAutomation*>());
        QCOMPARE(rig.dialogs.messages, QStringList());
    }
};

QTEST_MAIN(TestWndMainHomeAutomation)
#include "tst_wndmain_homeautomation.moc"
