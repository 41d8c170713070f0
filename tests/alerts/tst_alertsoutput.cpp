// SPDX-License-Identifier: GPL-3.0-or-later
// The alerts as an output of a real station: a pseudo-terminal board that stops writing
// raises the silent-board rule and its all clear over ntfy (a local HTTP server), and over
// MQTT (a real Mosquitto) each rule is a binary sensor with events, and Home Assistant's reset
// button resets the station.
#include "../mqtt/BrokerRig.h"
#include "FixedSerialPorts.h"
#include "InstrumentLines.h"
#include "LocalHttpServer.h"
#include "PtyBoard.h"
#include "TempFolders.h"

#include "alerts/AlertsOutput.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "station/WindStation.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

class TestAlertsOutput : public QObject {
    Q_OBJECT
    std::optional<TempFolders> pFolders;
    std::unique_ptr<PtyBoard> pBoard;
    std::optional<FixedSerialPorts> pPorts;
    std::optional<platform::ScopedSerialPorts> pScopedPorts;
    QTimer pWriter;

    AlertsOutput* Alerts(WindStation& station) { return station.Output<AlertsOutput>(); }

private slots:
    void initTestCase() {
        pWriter.setInterval(100);
        connect(&pWriter, &QTimer::timeout, this,
                [this] { pBoard->write(InstrumentLine(900, 500)); });
    }
    void init() {
        pFolders.emplace();
        pBoard = std::make_unique<PtyBoard>();
        const QString link = pFolders->Path(QStringLiteral("ttyVentaro"));
        QFile::link(pBoard->slavePath(), link);
        pPorts.emplace(QStringList{link});
        pScopedPorts.emplace(&*pPorts);
        PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(pFolders->Documents());
        SettingsCatalogue::InstallMqttDefaults();
        SettingsCatalogue::EnsureStationId();
        settings::SerialPortStr.Set(link);
        SettingsCatalogue::InstallAlertsDefaults();
        settings::AlertsEnabled.Set(true);
        settings::AlertRateMinutes.Set(qint32(0));
        settings::AlertDesktop.Set(false);
    }
    void cleanup() {
        pWriter.stop();
        pScopedPorts.reset();
        pPorts.reset();
        pBoard.reset();
        pFolders.reset();
    }

    void silentBoardAndAllClearOverNtfy() {
        LocalHttpServer ntfy;
        settings::AlertNtfyServer.Set(ntfy.BaseUrl());
        settings::AlertNtfyTopic.Set(QStringLiteral("club"));
        settings::AlertRules.Set(QStringLiteral("if=silent-board;value=2;channels=ntfy"));
        WindStation station;
        QSignalSpy journal(&station, &WindStation::outputMessage);
        station.Init(0);
        station.ApplyOutputSettings();
        QVERIFY(Alerts(station));
        pWriter.start();
        QTRY_COMPARE(station.State(), WindStation::Connection::Live);
        QTest::qWait(0);
        QCOMPARE(ntfy.Requests().size(), 0);

        pWriter.stop(); // the board goes quiet, its port still open
        QTRY_COMPARE_WITH_TIMEOUT(ntfy.Requests().size(), 1, 10000);
        const LocalHttpServer::Request& alert = ntfy.Requests().at(0);
        QCOMPARE(alert.target, QByteArray("/club"));
        QCOMPARE(alert.Header("X-Title"), QByteArray("No line from the board for 2 s"));
        QCOMPARE(alert.Header("X-Tags"), QByteArray("warning"));
        QCOMPARE(Alerts(station)->ActiveCount(), 1);
        QVERIFY(Alerts(station)->Health().state.contains(QStringLiteral("1 alert on")));

        pWriter.start(); // and speaks again
        QTRY_COMPARE_WITH_TIMEOUT(ntfy.Requests().size(), 2, 10000);
        QCOMPARE(ntfy.Requests().at(1).Header("X-Tags"), QByteArray("white_check_mark"));
        QCOMPARE(Alerts(station)->ActiveCount(), 0);

        // Both went to the journal, by kind.
        QStringList kinds;
        for (const auto& args : journal) {
            const auto m = args.at(0).value<StationMessage>();
            if (m.source == QLatin1String("alerts"))
                kinds << (m.kind == StationMessage::Kind::Warning ? "warning" : "recovery");
        }
        QCOMPARE(kinds, (QStringList{"warning", "recovery"}));
    }

    // A channel that fails is tried again after the back-off until the alert is delivered;
    // the failed tries do not count for the rate limit (else the retry would wait 10 min).
    void ntfyRefusingTwiceStillGetsTheAlertOnce() {
        LocalHttpServer ntfy;
        LocalHttpServer::Reply refused;
        refused.status = 500;
        refused.body = "busy";
        ntfy.SetDefaultReply(refused);
        connect(&ntfy, &LocalHttpServer::requestReceived, this, [&ntfy] {
            if (ntfy.Requests().size() >= 2)
                ntfy.SetDefaultReply(LocalHttpServer::Reply{});
        });
        settings::AlertNtfyServer.Set(ntfy.BaseUrl());
        settings::AlertNtfyTopic.Set(QStringLiteral("club"));
        settings::AlertRateMinutes.Set(qint32(10)); // only a delivered message counts for it
        settings::AlertRules.Set(QStringLiteral("if=silent-board;value=2;channels=ntfy"));
        WindStation station;
        station.Init(0);
        station.ApplyOutputSettings();
        QSignalSpy answers(Alerts(station), &AlertsOutput::delivered);
        pWriter.start();
        QTRY_COMPARE(station.State(), WindStation::Connection::Live);

        pWriter.stop();
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 3, 30000);
        QCOMPARE(answers.at(0).at(1).toBool(), false);
        QCOMPARE(answers.at(1).at(1).toBool(), false);
        QCOMPARE(answers.at(2).at(1).toBool(), true);
        QCOMPARE(ntfy.Requests().size(), 3);
        for (const LocalHttpServer::Request& request : ntfy.Requests())
            QCOMPARE(request.Header("X-Tags"), QByteArray("warning"));
        QVERIFY(Alerts(station)->Health().ok);
    }

    // Alerts over MQTT go out on the station's one connection: each rule is a binary sensor
    // under its stable id, its alerts are events, and Home Assistant's reset button resets the
    // station.
    void rulesOverMqttAndTheResetButton() {
        LocalBroker broker(pFolders->Path(QString()));
        QVERIFY(broker.Start());
        const QString id = settings::StationID.Text();
        settings::MqttEnabled.Set(true);
        settings::MqttHost.Set(QStringLiteral("127.0.0.1"));
        settings::MqttPort.Set(qint32(broker.port()));
        settings::AlertMqtt.Set(true);
        settings::AlertRules.Set(QStringLiteral(
            "if=mean2-above;value=1;unit=M%2FS;name=Windy;channels=mqtt;id=1a2b3c4d"));
        Subscriber seen(broker.port(), QStringLiteral("#"));
        QVERIFY(seen.Ready(broker.port()));

        WindStation station;
        QSignalSpy resets(&station, &WindStation::resetRequested);
        station.Init(0);
        station.ApplyOutputSettings();
        const QString config = "homeassistant/binary_sensor/" + id + "/alert_1a2b3c4d/config";
        QTRY_COMPARE_WITH_TIMEOUT(seen.Count(config), 1, 10000);
        QTRY_COMPARE(seen.Count("homeassistant/button/" + id + "/reset/config"), 1);
        const QJsonObject sensor = QJsonDocument::fromJson(seen.Last(config).payload).object();
        QCOMPARE(sensor.value("state_topic").toString(), "ventaro/" + id + "/alert/1a2b3c4d");
        QCOMPARE(sensor.value("unique_id").toString(), "ventaro_" + id + "_alert_1a2b3c4d");
        QCOMPARE(sensor.value("name").toString(), QStringLiteral("Alert: Windy"));
        QTRY_COMPARE(seen.Last("ventaro/" + id + "/alert/1a2b3c4d").payload, QByteArray("OFF"));

        pWriter.start();
        QTRY_COMPARE_WITH_TIMEOUT(seen.Last("ventaro/" + id + "/alert/1a2b3c4d").payload,
                                  QByteArray("ON"), 10000);
        QTRY_COMPARE(seen.Count("ventaro/" + id + "/alert/event"), 1);
        const QJsonObject event =
            QJsonDocument::fromJson(seen.Last("ventaro/" + id + "/alert/event").payload).object();
        QCOMPARE(event.value("state").toString(), QStringLiteral("raised"));
        QCOMPARE(event.value("rule").toString(), QStringLiteral("1a2b3c4d"));
        QCOMPARE(event.value("title").toString(), QStringLiteral("Windy"));

        // Home Assistant's button: the station resets, and says who asked.
        QVERIFY(PublishWithTool(broker.port(), "ventaro/" + id + "/reset/set", "PRESS"));
        QTRY_COMPARE(resets.size(), 1);
        QCOMPARE(resets.at(0).at(0).toString(), QStringLiteral("Home Assistant"));
        QVERIFY(pBoard->waitForReceived("F"));
    }
};

QTEST_GUILESS_MAIN(TestAlertsOutput)
#include "tst_alertsoutput.moc"
