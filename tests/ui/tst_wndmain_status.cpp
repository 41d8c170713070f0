// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's status line for the outputs' trouble, on the offscreen platform: every
// failing output and network is named at once (the web page whose port is taken, a broker that
// is not there, networks switched on without their station ids), not only the last one to
// speak, and the line clears only when all are well.
#include "MainWindowRig.h"

#include <QLabel>
#include <QTcpServer>

class TestWndMainStatus : public QObject {
    Q_OBJECT

private slots:
    void namesEveryTroubleUntilAllAreWell() {
        MainWindowRig rig;
        auto taken = std::make_unique<QTcpServer>();
        QVERIFY(taken->listen(QHostAddress::LocalHost));
        const QString webPort = QString::number(taken->serverPort());
        quint16 brokerPort = 0;
        {
            QTcpServer gone; // a port where no broker listens
            QVERIFY(gone.listen(QHostAddress::LocalHost));
            brokerPort = gone.serverPort();
        }
        QVERIFY(rig.Start({{QStringLiteral("WebPort:"), webPort},
                           {QStringLiteral("WebBind:"), QStringLiteral("127.0.0.1")},
                           {QStringLiteral("MqttEnabled:"), QStringLiteral("True")},
                           {QStringLiteral("MqttHost:"), QStringLiteral("127.0.0.1")},
                           {QStringLiteral("MqttPort:"), QString::number(brokerPort)},
                           {QStringLiteral("WindguruEnabled:"), QStringLiteral("True")},
                           {QStringLiteral("WuEnabled:"), QStringLiteral("True")}}));
        auto* status = rig.window->findChild<QLabel*>(QStringLiteral("staOutputStatus"));
        QVERIFY(status);
        const QString mqtt = QStringLiteral("MQTT: cannot connect to 127.0.0.1:%1").arg(brokerPort);
        const QString web =
            QStringLiteral("The web page is not served: port %1 is in use by another program.")
                .arg(webPort);
        // Two outputs that spoke, and two networks switched on without their station ids, which
        // say nothing by themselves: all four, in the station's order of outputs, each in short
        // on the line and in full in the tooltip (one a line, with what to do about it).
        QTRY_COMPARE(status->toolTip().count(QLatin1Char('\n')), 3);
        const QStringList details = status->toolTip().split(QLatin1Char('\n'));
        QVERIFY2(details.at(0).startsWith(mqtt), qPrintable(details.at(0)));
        QVERIFY(details.at(1).startsWith(web + QStringLiteral(" Choose another \"WebPort:\"")));
        QCOMPARE(details.at(2), QStringLiteral("Windguru: not set up: no station id"));
        QCOMPARE(details.at(3), QStringLiteral("Weather Underground: not set up: no station id"));
        QVERIFY2(status->text().startsWith(mqtt), qPrintable(status->text()));
        QVERIFY2(status->text().endsWith(
                     QStringLiteral("; %1; Windguru: not set up; Weather Underground: not set up")
                         .arg(web)),
                 qPrintable(status->text()));
        QVERIFY(status->isVisible());

        // Mended one by one: the line keeps what is still wrong.
        WindStation* station = rig.window->Station();
        settings::WuEnabled.Set(false);
        settings::WindguruEnabled.Set(false);
        station->ApplyOutputSettings();
        QTRY_COMPARE(status->toolTip().count(QLatin1Char('\n')), 1);
        QVERIFY(status->text().startsWith(mqtt));
        QVERIFY(status->text().endsWith(QStringLiteral("; ") + web));
        settings::MqttEnabled.Set(false);
        station->ApplyOutputSettings();
        QTRY_COMPARE(status->text(), web);
        QVERIFY(status->isVisible());
        // The last one mended: the line goes.
        taken.reset();
        station->ApplyOutputSettings();
        QTRY_VERIFY(!status->isVisible());
        QCOMPARE(status->text(), QString());
        QCOMPARE(status->toolTip(), QString());
    }
};

QTEST_MAIN(TestWndMainStatus)
#include "tst_wndmain_status.moc"
