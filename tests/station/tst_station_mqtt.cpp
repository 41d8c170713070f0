// The station publishing its readings and its connection to a real broker, as both front ends
// get it: a pseudo-terminal board, the settings' defaults with MQTT turned on.
#include "../mqtt/BrokerRig.h"
#include "FixedSerialPorts.h"
#include "InstrumentLines.h"
#include "PtyBoard.h"
#include "TempFolders.h"

#include "mqtt/MqttPublisher.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "station/WindStation.h"

#include <QJsonDocument>
#include <QJsonObject>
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
    std::optional<TempFolders> folders;
    std::optional<LocalBroker> broker;
    std::unique_ptr<PtyBoard> board;
    std::optional<FixedSerialPorts> ports;
    std::optional<platform::ScopedSerialPorts> scopedPorts;
    QString stationId;
    QString link;

    QString State() const { return QStringLiteral("ventaro/") + stationId + "/state"; }

private slots:
    void init() {
        folders.emplace();
        broker.emplace(folders->Path(QString()));
        QVERIFY(broker->Start());
        board = std::make_unique<PtyBoard>();
        // Known by a link, as the station tests do, so that pulling it removes the name too.
        link = folders->Path(QStringLiteral("ttyVentaro"));
        QFile::link(board->slavePath(), link);
        ports.emplace(QStringList{link});
        scopedPorts.emplace(&*ports);
        PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(folders->Documents());
        SettingsCatalogue::InstallMqttDefaults();
        SettingsCatalogue::EnsureStationId();
        stationId = settings::StationID.Text();
        settings::SerialPortStr.Set(link);
        settings::MqttEnabled.Set(true);
        settings::MqttHost.Set(QStringLiteral("127.0.0.1"));
        settings::MqttPort.Set(qint32(broker->port()));
        settings::MqttInterval.Set(qint32(1));
    }
    void cleanup() {
        scopedPorts.reset();
        ports.reset();
        board.reset();
        broker.reset();
        folders.reset();
    }

    void readingsAndConnectionPublished() {
        WindStation station;
        station.Init(0);
        QVERIFY(station.Mqtt());
        QTRY_COMPARE(station.Mqtt()->client().state(), MqttClient::State::Connected);
        Subscriber live(broker->port(), State());
        QVERIFY(live.Ready(broker->port()));

        board->write(InstrumentLine(1000, 500));
        QTRY_VERIFY(live.Count(State()) >= 1);
        const QJsonObject first = Json(live.Last(State()).payload);
        QCOMPARE(first.value("units").toString(), QStringLiteral("mph"));
        QCOMPARE(first.value("connection").toString(), QStringLiteral("connected"));
        QVERIFY(first.value("speed").toDouble() > 0);
        QVERIFY(!first.value("direction_text").toString().isEmpty());

        // The board goes: the state says so at once, without waiting for the interval.
        const int before = live.Count(State());
        board->closeMaster();
        QFile::remove(link);
        QTRY_COMPARE(station.State(), WindStation::Connection::Lost);
        QTRY_VERIFY(live.Count(State()) > before);
        QCOMPARE(Json(live.Last(State()).payload).value("connection").toString(),
                 QStringLiteral("connection lost"));

        // The discovery configs were sent with the first reading's unit.
        Subscriber fresh(broker->port(), QStringLiteral("homeassistant/#"));
        QTRY_VERIFY(fresh.Count("homeassistant/sensor/" + stationId + "/speed/config") == 1);
    }

    void settingsChangesFollowedAtInit() {
        WindStation station;
        station.Init(0);
        QTRY_COMPARE(station.Mqtt()->client().state(), MqttClient::State::Connected);
        const MqttPublisher* running = station.Mqtt();
        station.Init(0); // unchanged settings keep their connection
        QCOMPARE(station.Mqtt(), running);

        Subscriber live(broker->port(), "ventaro/" + stationId + "/availability");
        QVERIFY(live.Ready(broker->port()));
        settings::MqttEnabled.Set(false);
        station.Init(0);
        QVERIFY(!station.Mqtt());
        QTRY_COMPARE(live.Last("ventaro/" + stationId + "/availability").payload,
                     QByteArray("offline"));
    }

    void storeWithoutMqttKeysStaysOff() {
        PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(folders->Documents());
        settings::SerialPortStr.Set(link);
        WindStation station;
        station.Init(0);
        QVERIFY(!station.Mqtt());
    }
};

QTEST_GUILESS_MAIN(TestStationMqtt)
#include "tst_station_mqtt.moc"
