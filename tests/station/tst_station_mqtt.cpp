// SPDX-License-Identifier: GPL-3.0-or-later
// The station publishing its readings and its connection to a real broker, as both front ends
// get it: a pseudo-terminal board, the settings' defaults with MQTT turned on.
#include "../mqtt/BrokerRig.h"
#include "../uploads/SendOnce.h"
#include "FixedSerialPorts.h"
#include "InstrumentLines.h"
#include "LocalHttpServer.h"
#include "PtyBoard.h"
#include "TempFolders.h"

#include "history/HistoryOutput.h"
#include "history/HistoryRecorder.h"
#include "mqtt/MqttOutput.h"
#include "mqtt/MqttPublisher.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "station/StationHealthTracker.h"
#include "station/WindStation.h"
#include "uploads/UploadsOutput.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

QJsonObject Json(const QByteArray& payload) {
    return QJsonDocument::fromJson(payload).object();
}

} // namespace

class TestStationMqtt : public QObject {
    Q_OBJECT
    std::optional<TempFolders> pFolders;
    std::optional<LocalBroker> pBroker;
    std::unique_ptr<PtyBoard> pBoard;
    std::optional<FixedSerialPorts> pPorts;
    std::optional<platform::ScopedSerialPorts> pScopedPorts;
    QString pStationId;
    QString pLink;

    QString State() const { return QStringLiteral("ventaro/") + pStationId + "/state"; }

private slots:
    void init() {
        pFolders.emplace();
        pBroker.emplace(pFolders->Path(QString()));
        QVERIFY(pBroker->Start());
        pBoard = std::make_unique<PtyBoard>();
        // Known by a link, as the station tests do, so that pulling it removes the name too.
        pLink = pFolders->Path(QStringLiteral("ttyVentaro"));
        QFile::link(pBoard->slavePath(), pLink);
        pPorts.emplace(QStringList{pLink});
        pScopedPorts.emplace(&*pPorts);
        PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(pFolders->Documents());
        SettingsCatalogue::InstallMqttDefaults();
        SettingsCatalogue::EnsureStationId();
        pStationId = settings::StationID.Text();
        settings::SerialPortStr.Set(pLink);
        settings::MqttEnabled.Set(true);
        settings::WebEnabled.Set(false); // no web page in these tests
        settings::MqttHost.Set(QStringLiteral("127.0.0.1"));
        settings::MqttPort.Set(qint32(pBroker->port()));
        settings::MqttInterval.Set(qint32(1));
        settings::StationName.Set(QStringLiteral("Pier mast"));
    }
    void cleanup() {
        pScopedPorts.reset();
        pPorts.reset();
        pBoard.reset();
        pBroker.reset();
        pFolders.reset();
    }

    void readingsAndConnectionPublished() {
        WindStation station;
        QSignalSpy said(&station, &WindStation::outputMessage);
        station.Init(0);
        QVERIFY(station.Output<MqttOutput>()->Publisher());
        QTRY_COMPARE(station.Output<MqttOutput>()->Publisher()->Client().CurrentState(),
                     MqttClient::State::Connected);
        // The publisher's sentences reach the front ends through the station.
        QTRY_COMPARE(said.size(), 1);
        QCOMPARE(said.at(0).at(0).value<StationMessage>().text,
                 QStringLiteral("MQTT: connected to 127.0.0.1:%1.").arg(pBroker->port()));
        // And the History window's header shows the state.
        StationHealthTracker tracker(&station);
        QCOMPARE(tracker.Health().mqtt, QStringLiteral("connected"));
        Subscriber live(pBroker->port(), State());
        QVERIFY(live.Ready(pBroker->port()));

        pBoard->write(InstrumentLine(1000, 500));
        // (The device is published from the start: wait for the state of the reading.)
        QTRY_VERIFY(live.Count(State()) >= 1 &&
                    Json(live.Last(State()).payload).value("connection") == "connected");
        const QJsonObject first = Json(live.Last(State()).payload);
        QCOMPARE(first.value("units").toString(), QStringLiteral("mph"));
        QCOMPARE(first.value("connection").toString(), QStringLiteral("connected"));
        QVERIFY(first.value("speed").toDouble() > 0);
        QVERIFY(!first.value("direction_text").toString().isEmpty());
        QVERIFY(!first.value("direction_text").toString().contains('/')); // "NNW", not "N/NW"
        for (const char* key : {"gust", "lull", "mean_2min", "mean_10min", "speed_mps"})
            QVERIFY2(first.contains(key), key);

        // The board goes: the state says so at once, without waiting for the interval.
        const int before = live.Count(State());
        pBoard->closeMaster();
        QFile::remove(pLink);
        QTRY_COMPARE(station.State(), WindStation::Connection::Lost);
        QTRY_VERIFY(live.Count(State()) > before);
        QCOMPARE(Json(live.Last(State()).payload).value("connection").toString(),
                 QStringLiteral("connection lost"));

        // The discovery configs were sent with the first reading's unit and the board's
        // firmware, for the device named as the settings say.
        Subscriber fresh(pBroker->port(), QStringLiteral("homeassistant/#"));
        const QString config = "homeassistant/sensor/" + pStationId + "/speed/config";
        QTRY_VERIFY(fresh.Count(config) == 1);
        const QJsonObject device = Json(fresh.Last(config).payload).value("device").toObject();
        QCOMPARE(device.value("name").toString(), QStringLiteral("Pier mast"));
        QVERIFY(!device.value("hw_version").toString().isEmpty());
    }

    void unusableTopicSaidOnce_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("text");
        QTest::newRow("hash in the base topic")
            << "home/#"
            << ""
            << "MQTT publishing is off: The base topic may not hold + or #.";
        QTest::newRow("plus in the base topic")
            << "+"
            << ""
            << "MQTT publishing is off: The base topic may not hold + or #.";
        QTest::newRow("base topic too long") << QString(250, QLatin1Char('w')) << ""
                                             << "MQTT publishing is off: The base topic is too "
                                                "long.";
        QTest::newRow("hash in the discovery prefix")
            << ""
            << "ha/#"
            << "MQTT publishing is off: The discovery prefix may not hold + or #.";
    }
    void unusableTopicSaidOnce() {
        QFETCH(QString, base);
        QFETCH(QString, prefix);
        QFETCH(QString, text);
        settings::MqttBaseTopic.Set(base);
        settings::MqttDiscoveryPrefix.Set(prefix);
        WindStation station;
        QSignalSpy said(&station, &WindStation::outputMessage);
        station.Init(0);
        station.Init(0); // the board again: nothing new to say
        QVERIFY(!station.Output<MqttOutput>()->Publisher());
        QCOMPARE(said.size(), 1);
        const auto message = said.at(0).at(0).value<StationMessage>();
        QCOMPARE(message.text, text);
        QCOMPARE(message.kind, StationMessage::Kind::Error);
        QCOMPARE(message.source, QStringLiteral("mqtt"));
        StationHealthTracker tracker(&station);
        QCOMPARE(tracker.Health().mqtt, "off: " + text.mid(text.indexOf(": ") + 2));

        settings::MqttBaseTopic.Set(QString()); // mended: publishing starts
        settings::MqttDiscoveryPrefix.Set(QString());
        station.Init(0);
        QVERIFY(station.Output<MqttOutput>()->Publisher());
    }

    void settingsChangesFollowedAtInit() {
        WindStation station;
        station.Init(0);
        QTRY_COMPARE(station.Output<MqttOutput>()->Publisher()->Client().CurrentState(),
                     MqttClient::State::Connected);
        const MqttPublisher* running = station.Output<MqttOutput>()->Publisher();
        station.Init(0); // unchanged settings keep their connection
        QCOMPARE(station.Output<MqttOutput>()->Publisher(), running);

        Subscriber live(pBroker->port(), "ventaro/" + pStationId + "/availability");
        QVERIFY(live.Ready(pBroker->port()));
        settings::MqttEnabled.Set(false);
        station.Init(0);
        QVERIFY(!station.Output<MqttOutput>()->Publisher());
        QTRY_COMPARE(live.Last("ventaro/" + pStationId + "/availability").payload,
                     QByteArray("offline"));
    }

    // Each network the station uploads to is a diagnostic entity of the station's device, its
    // state the network's last result in words; a network switched off is removed. The network
    // is a local server answering as Windy does.
    void networkStatusAsDiagnosticEntity_data() {
        QTest::addColumn<int>("status"); // 0: nobody listens
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("text"); // its start
        QTest::newRow("taken") << 200 << QByteArray() << "ok"
                               << "sent ";
        QTest::newRow("bad password") << 401 << QByteArray() << "refused"
                                      << "refused: bad password";
        QTest::newRow("nobody listening") << 0 << QByteArray() << "no_answer"
                                          << "no answer";
        QTest::newRow("refusal echoing the password")
            << 400 << QByteArray("Unknown station f1a2b3, PASSWORD=windy-s3cret-pw") << "refused"
            << "refused: Unknown station f1a2b3, PASSWORD=********";
    }
    void networkStatusAsDiagnosticEntity() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, state);
        QFETCH(QString, text);
        const QByteArray secret = "windy-s3cret-pw";
        LocalHttpServer windy;
        LocalHttpServer::Reply reply;
        reply.status = status;
        reply.body = body;
        windy.SetDefaultReply(reply);
        if (status == 0)
            windy.Refuse();
        SettingsCatalogue::InstallUploadDefaults();
        settings::WindyEnabled.Set(true);
        settings::WindyStation.Set(QStringLiteral("f1a2b3"));
        settings::WindyPassword.Set(QString::fromLatin1(secret));
        settings::WindyUrl.Set(windy.Url(QStringLiteral("/api/v2/observation/update")));

        WindStation station;
        station.StartHistory();
        station.Init(0);
        station.ApplyOutputSettings();
        QTRY_COMPARE(station.Output<MqttOutput>()->Publisher()->Client().CurrentState(),
                     MqttClient::State::Connected);
        Subscriber seen(pBroker->port(), QStringLiteral("#"));
        QVERIFY(seen.Ready(pBroker->port()));
        for (int i = 0; i < 3; ++i)
            pBoard->write(InstrumentLine(1000, 500));
        QTRY_VERIFY(station.AcceptedLines() >= 3);
        station.Output<HistoryOutput>()->Recorder()->FlushNow();
        QVERIFY(SendOnceByHand(station, QStringLiteral("windy")));

        const QString config = "homeassistant/sensor/" + pStationId + "/uploads_windy/config";
        const QString topic = "ventaro/" + pStationId + "/uploads/windy";
        QTRY_VERIFY(!seen.Last(config).payload.isEmpty());
        QTRY_COMPARE(Json(seen.Last(topic).payload).value("state").toString(), state);
        const QJsonObject windyState = Json(seen.Last(topic).payload);
        QVERIFY2(windyState.value("text").toString().startsWith(text),
                 qPrintable(windyState.value("text").toString()));
        QCOMPARE(windyState.value("name").toString(), QStringLiteral("Windy"));
        QCOMPARE(windyState.value("failures").toInt(), state == QLatin1String("ok") ? 0 : 1);
        // Both retained: a subscriber that comes later gets them from the broker.
        Subscriber later(pBroker->port(), QStringLiteral("#"));
        // (The first each: on a starved machine the station may have republished after a
        // reconnect of its own by then.)
        QTRY_VERIFY(later.Count(topic) >= 1 && later.Count(config) >= 1);
        const auto first = [&later](const QString& t) {
            for (const SeenMessage& m : later.messages())
                if (m.topic == t)
                    return m;
            return SeenMessage{};
        };
        QVERIFY(first(topic).retained);
        QVERIFY(first(config).retained);

        // As Home Assistant's MQTT discovery wants it: a unique id, the device of the other
        // entities, the program's availability, and a diagnostic whose state is the words.
        const QJsonObject c = Json(seen.Last(config).payload);
        QCOMPARE(c.value("unique_id").toString(), "ventaro_" + pStationId + "_uploads_windy");
        QCOMPARE(c.value("entity_category").toString(), QStringLiteral("diagnostic"));
        QCOMPARE(c.value("state_topic").toString(), topic);
        QCOMPARE(c.value("json_attributes_topic").toString(), topic);
        QCOMPARE(c.value("value_template").toString(), QStringLiteral("{{ value_json.text }}"));
        QCOMPARE(c.value("availability_topic").toString(),
                 "ventaro/" + pStationId + "/availability");
        QCOMPARE(c.value("payload_available").toString(), QStringLiteral("online"));
        QVERIFY(!c.contains("object_id"));
        QVERIFY(!c.contains("device_class")); // free text: neither a measurement nor an enum
        QVERIFY(!c.contains("unit_of_measurement"));
        const QJsonObject speed =
            Json(seen.Last("homeassistant/sensor/" + pStationId + "/speed/config").payload);
        QCOMPARE(c.value("device").toObject().value("identifiers"),
                 speed.value("device").toObject().value("identifiers"));
        // Only the networks that are on.
        QVERIFY(seen.Last("homeassistant/sensor/" + pStationId + "/uploads_windguru/config")
                    .payload.isEmpty());

        // Switched off: the entity and its retained state are removed.
        settings::WindyEnabled.Set(false);
        station.ApplyOutputSettings();
        QTRY_VERIFY(seen.Last(config).payload.isEmpty() && seen.Count(config) >= 2);
        QTRY_VERIFY(seen.Last(topic).payload.isEmpty());

        // The password went to the network only.
        QCOMPARE(windy.Requests().size(), status == 0 ? 0 : 1);
        for (const SeenMessage& m : seen.messages())
            QVERIFY2(!m.payload.contains(secret), qPrintable(m.topic));
    }

    // Home Assistant sees the station from the start, board or not: the device, and its
    // connection saying there is no board.
    void deviceAndNoBoardAtStart() {
        Subscriber seen(pBroker->port(), QStringLiteral("#"));
        QVERIFY(seen.Ready(pBroker->port()));
        WindStation station;
        station.Init(-1); // no port chosen
        QCOMPARE(station.State(), WindStation::Connection::NoBoard);
        const QString config = "homeassistant/sensor/" + pStationId + "/connection/config";
        QTRY_VERIFY(!seen.Last(config).payload.isEmpty());
        QCOMPARE(Json(seen.Last(config).payload).value("device").toObject().value("name"),
                 QStringLiteral("Pier mast"));
        QTRY_VERIFY(seen.Count(State()) >= 1);
        const QJsonObject state = Json(seen.Last(State()).payload);
        QCOMPARE(state.value("connection").toString(), QStringLiteral("no board"));
        QVERIFY(state.value("speed").isNull());
        QVERIFY(state.value("time").isNull());
        QCOMPARE(state.value("units").toString(), QStringLiteral("mph"));
    }

    // The board's firmware stays the last known one while the board is away, so the configs
    // (which carry it) are not sent again when it goes and when it returns.
    void firmwareKeptAcrossBoardLoss() {
        Subscriber seen(pBroker->port(), QStringLiteral("#"));
        QVERIFY(seen.Ready(pBroker->port()));
        WindStation station;
        station.Init(0);
        const QString config = "homeassistant/sensor/" + pStationId + "/speed/config";
        const auto firmware = [&] {
            return Json(seen.Last(config).payload)
                .value("device")
                .toObject()
                .value("hw_version")
                .toString();
        };
        pBoard->write(InstrumentLine(1000, 500));
        QTRY_VERIFY(!firmware().isEmpty());
        const int configs = seen.Count(config);

        pBoard->closeMaster();
        QFile::remove(pLink);
        QTRY_COMPARE(Json(seen.Last(State()).payload).value("connection").toString(),
                     QStringLiteral("connection lost"));
        pBoard = std::make_unique<PtyBoard>();
        QFile::link(pBoard->slavePath(), pLink);
        pPorts.emplace(QStringList{pLink});
        QTRY_COMPARE_WITH_TIMEOUT(station.State(), WindStation::Connection::Connecting, 10000);
        pBoard->write(InstrumentLine(1000, 500));
        QTRY_COMPARE(Json(seen.Last(State()).payload).value("connection").toString(),
                     QStringLiteral("connected"));
        QCOMPARE(seen.Count(config), configs);
        QVERIFY(!firmware().isEmpty());
    }

    // A reset (here Home Assistant's button) shows in the state at once: maximum, minimum and
    // average null and the alarm off, with no reading needed.
    void resetShowsAtOnce() {
        settings::AlarmSpeed.Set(QStringLiteral("1"));
        Subscriber seen(pBroker->port(), QStringLiteral("#"));
        QVERIFY(seen.Ready(pBroker->port()));
        WindStation station;
        station.Init(0);
        pBoard->write(InstrumentLine(1000, 500));
        QTRY_VERIFY(Json(seen.Last(State()).payload).value("alarm").toBool());
        const QJsonObject before = Json(seen.Last(State()).payload);
        QVERIFY(before.value("max").toDouble() > 0);

        // The reset button is there, alerts or not, and its press reaches the board as "F".
        const QString button = "homeassistant/button/" + pStationId + "/reset/config";
        QTRY_VERIFY(!seen.Last(button).payload.isEmpty());
        const QJsonObject buttonConfig = Json(seen.Last(button).payload);
        QCOMPARE(buttonConfig.value("name").toString(),
                 QStringLiteral("Reset maximum, minimum and alarm"));
        QVERIFY(PublishWithTool(pBroker->port(), buttonConfig.value("command_topic").toString(),
                                buttonConfig.value("payload_press").toString().toUtf8()));
        QVERIFY(pBoard->waitForReceived("F"));
        QTRY_VERIFY(!Json(seen.Last(State()).payload).value("alarm").toBool() &&
                    Json(seen.Last(State()).payload).value("max").isNull());
        const QJsonObject after = Json(seen.Last(State()).payload);
        QVERIFY(after.value("min").isNull());
        QVERIFY(after.value("average").isNull());
        QCOMPARE(after.value("speed"), before.value("speed")); // no new reading came
    }

    // Alerts are published on the station's connection under the discovery prefix, one entity
    // per rule by its stable id even when titles read alike; a rule deleted while the program
    // was not running is cleared from the broker at the next start.
    void alertsUnderTheDiscoveryPrefix() {
        settings::MqttDiscoveryPrefix.Set(QStringLiteral("hatest"));
        SettingsCatalogue::InstallAlertsDefaults();
        settings::AlertsEnabled.Set(true);
        settings::AlertDesktop.Set(false);
        settings::AlertMqtt.Set(true);
        const QString gustBang =
            QStringLiteral("if=gust-above;value=40;name=Gust%20alert!;channels=mqtt;id=0000aaaa");
        const QString gustQuestion =
            QStringLiteral("if=gust-above;value=40;name=Gust%20alert%3F;channels=mqtt;id=0000bbbb");
        settings::AlertRules.Set(gustBang + '\n' + gustQuestion);
        Subscriber seen(pBroker->port(), QStringLiteral("#"));
        QVERIFY(seen.Ready(pBroker->port()));
        const QString bang = "hatest/binary_sensor/" + pStationId + "/alert_0000aaaa/config";
        const QString question = "hatest/binary_sensor/" + pStationId + "/alert_0000bbbb/config";
        const QString questionState = "ventaro/" + pStationId + "/alert/0000bbbb";
        {
            WindStation station;
            station.Init(0);
            station.ApplyOutputSettings();
            QTRY_VERIFY(!seen.Last(bang).payload.isEmpty() &&
                        !seen.Last(question).payload.isEmpty());
            QTRY_COMPARE(seen.Last(questionState).payload, QByteArray("OFF"));
            QTRY_VERIFY(
                !seen.Last("hatest/button/" + pStationId + "/reset/config").payload.isEmpty());
            const QJsonObject a = Json(seen.Last(bang).payload);
            const QJsonObject b = Json(seen.Last(question).payload);
            QCOMPARE(a.value("name").toString(), QStringLiteral("Alert: Gust alert!"));
            QCOMPARE(b.value("name").toString(), QStringLiteral("Alert: Gust alert?"));
            QVERIFY(a.value("unique_id") != b.value("unique_id"));
            QVERIFY(a.value("state_topic") != b.value("state_topic"));
            QCOMPARE(a.value("device").toObject().value("name").toString(),
                     QStringLiteral("Pier mast"));
            QCOMPARE(a.value("device").toObject().value("identifiers"),
                     Json(seen.Last("hatest/sensor/" + pStationId + "/speed/config").payload)
                         .value("device")
                         .toObject()
                         .value("identifiers"));
            // Every config under the prefix the user set.
            for (const SeenMessage& m : seen.messages())
                if (m.topic.endsWith(QLatin1String("/config")))
                    QVERIFY2(m.topic.startsWith(QLatin1String("hatest/")), qPrintable(m.topic));
        }

        // The second rule is deleted while the program is not running.
        settings::AlertRules.Set(gustBang);
        WindStation station;
        station.Init(0);
        station.ApplyOutputSettings();
        QTRY_VERIFY(seen.Count(question) >= 2 && seen.Last(question).payload.isEmpty());
        QTRY_VERIFY(seen.Last(questionState).payload.isEmpty());
        Subscriber fresh(pBroker->port(), QStringLiteral("#"));
        QTRY_VERIFY(fresh.Count(bang) == 1);
        QVERIFY(fresh.Ready(pBroker->port()));
        QCOMPARE(fresh.Count(question), 0);
        QCOMPARE(fresh.Count(questionState), 0);
    }

    void storeWithoutMqttKeysStaysOff() {
        PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(pFolders->Documents());
        settings::SerialPortStr.Set(pLink);
        WindStation station;
        station.Init(0);
        QVERIFY(!station.Output<MqttOutput>()->Publisher());
    }
};

QTEST_GUILESS_MAIN(TestStationMqtt)
#include "tst_station_mqtt.moc"
