// SPDX-License-Identifier: GPL-3.0-or-later
// The aviation wind on a real broker: the wind groups and one crosswind sensor per runway for
// Home Assistant (held to its rules, templates rendered, by an independent script), a runway
// taken off the list removed, and nothing at all while the user has it off.
#include "../mqtt/BrokerRig.h"
#include "FixedSerialPorts.h"
#include "InstrumentLines.h"
#include "PtyBoard.h"
#include "TempFolders.h"

#include "mqtt/MqttOutput.h"
#include "mqtt/MqttPublisher.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "station/WindStation.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QtTest>

#include <memory>
#include <optional>

// Each test slot gets a fresh broker, pseudo-terminal board and settings from init(), and
// cleanup() tears them down in the reverse of the order init() builds them.
class TestStationMqttAviation : public QObject {
    Q_OBJECT
    std::optional<TempFolders> pFolders;
    // The broker keeps its files in the temporary folder, so it is emplaced after pFolders and
    // reset before it.
    std::optional<LocalBroker> pBroker;
    std::unique_ptr<PtyBoard> pBoard;
    std::optional<FixedSerialPorts> pPorts;
    // Holds a pointer into pPorts, so it must be reset before pPorts in cleanup().
    std::optional<platform::ScopedSerialPorts> pScopedPorts;
    // Read back from the settings after EnsureStationId; every discovery and state topic below is
    // built from it.
    QString pStationId;

    // Discovery config topic for one object id under this station, e.g.
    // "aviation_crosswind_09_27".
    QString Config(const char* objectId) const {
        return QStringLiteral("homeassistant/sensor/%1/%2/config")
            .arg(pStationId, QLatin1String(objectId));
    }
    // The one state topic that the aviation sensors read; the crosswind config's state_topic is
    // compared against it.
    QString Topic() const { return QStringLiteral("ventaro/") + pStationId + "/aviation"; }

    // Each sensor's state as the independent check renders it; empty on a breach of the rules.
    QMap<QString, QString> Rendered() {
        // Runs the checker script against the broker's port with the "homeassistant" prefix; it
        // prints one "object id, tab, rendered state" line per sensor.
        QProcess check;
        check.start(QStringLiteral(HA_PYTHON),
                    {QStringLiteral(HA_CHECK), QString::number(pBroker->port()),
                     QStringLiteral("homeassistant")});
        // A run that passes 60 s or exits non-zero gives an empty map, so the later value()
        // comparison and contains() both fail.
        if (!check.waitForFinished(60000) || check.exitCode() != 0) {
            qWarning() << check.readAllStandardError();
            return {};
        }
        QMap<QString, QString> shown;
        // Lines with no tab, or with one at position 0, are skipped; this also drops the empty
        // piece after the final newline.
        for (const QByteArray& line : check.readAllStandardOutput().split('\n'))
            if (const int tab = line.indexOf('\t'); tab > 0)
                shown.insert(QString::fromUtf8(line.left(tab)),
                             QString::fromUtf8(line.mid(tab + 1)));
        return shown;
    }

private slots:
    // Settings are installed fresh for each test; the runway list names "09/27" and "18/36", which
    // appear in object ids and JSON keys with the slash as an underscore.
    void init() {
        pFolders.emplace();
        pBroker.emplace(pFolders->Path(QString()));
        QVERIFY(pBroker->Start());
        pBoard = std::make_unique<PtyBoard>();
        pPorts.emplace(QStringList{pBoard->slavePath()});
        // &*pPorts is the address of the value inside the optional, valid until pPorts is reset.
        pScopedPorts.emplace(&*pPorts);
        PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(pFolders->Documents());
        SettingsCatalogue::InstallMqttDefaults();
        SettingsCatalogue::EnsureStationId();
        pStationId = settings::StationID.Text();
        settings::MqttEnabled.Set(true);
        settings::WebEnabled.Set(false);
        settings::MqttHost.Set(QStringLiteral("127.0.0.1"));
        settings::MqttPort.Set(qint32(pBroker->port()));
        settings::MqttInterval.Set(qint32(1));
        settings::AviationRunways.Set(QStringLiteral("09/27 087 15; 18/36 177"));
    }
    void cleanup() {
        pScopedPorts.reset();
        pPorts.reset();
        pBoard.reset();
        pBroker.reset();
        pFolders.reset();
    }

    // AviationEnabled is set only here; nothingWhileOff leaves it at its default.
    void groupsAndRunwayCrosswindsForHomeAssistant() {
        settings::AviationEnabled.Set(true);
        WindStation station;
        station.Init(0);
        // Publishing is checked only after the station's client reports Connected.
        QTRY_COMPARE(station.Output<MqttOutput>()->Publisher()->Client().CurrentState(),
                     MqttClient::State::Connected);
        Subscriber seen(pBroker->port());
        QVERIFY(seen.Ready(pBroker->port()));
        // A single instrument line is enough for all four config topics and a state publish to
        // arrive.
        pBoard->write(InstrumentLine(1000, 500));
        for (const char* id : {"aviation_metar_wind", "aviation_local_wind",
                               "aviation_crosswind_09_27", "aviation_crosswind_18_36"})
            QTRY_VERIFY2(seen.Count(Config(id)) >= 1, id);
        QTRY_VERIFY(seen.Count(Topic()) >= 1);
        const QJsonObject state = QJsonDocument::fromJson(seen.Last(Topic()).payload).object();
        // One reading is far from three quarters of ten minutes.
        QCOMPARE(state.value("metar_wind").toString(), QStringLiteral("/////KT"));
        QCOMPARE(state.value("unit").toString(), QStringLiteral("kn"));
        QVERIFY(state.value("runways").toObject().contains("09_27"));
        const QJsonObject config =
            QJsonDocument::fromJson(seen.Last(Config("aviation_crosswind_09_27")).payload).object();
        QCOMPARE(config.value("name").toString(), QStringLiteral("Crosswind runway 09/27"));
        QCOMPARE(config.value("unit_of_measurement").toString(), QStringLiteral("kn"));
        QCOMPARE(config.value("state_topic").toString(), Topic());

        // The same states as rendered by the independent check; metar_wind must come out as the
        // raw JSON's "/////KT".
        const QMap<QString, QString> shown = Rendered();
        QCOMPARE(shown.value("aviation_metar_wind"), QStringLiteral("/////KT"));
        QVERIFY(shown.contains("aviation_crosswind_09_27"));

        // A runway leaves the list: its sensor is removed from Home Assistant.
        const int before = seen.Count(Config("aviation_crosswind_18_36"));
        settings::AviationRunways.Set(QStringLiteral("09/27 087 15"));
        // The station rereads AviationRunways here; the next line prompts a fresh publish.
        station.ApplyOutputSettings();
        pBoard->write(InstrumentLine(1000, 500));
        // Counting before the change lets the removal be seen as a new message on the 18_36 config
        // topic.
        QTRY_VERIFY(seen.Count(Config("aviation_crosswind_18_36")) > before);
        // An empty payload on a config topic removes that sensor, while the kept runway's config
        // stays non-empty.
        QVERIFY(seen.Last(Config("aviation_crosswind_18_36")).payload.isEmpty());
        QVERIFY(!seen.Last(Config("aviation_crosswind_09_27")).payload.isEmpty());
    }

    // Aviation stays at its default here; the wait for the speed config and then a second state
    // publish gives the station time to send anything before the scan.
    void nothingWhileOff() {
        WindStation station;
        station.Init(0);
        QTRY_COMPARE(station.Output<MqttOutput>()->Publisher()->Client().CurrentState(),
                     MqttClient::State::Connected);
        Subscriber seen(pBroker->port());
        QVERIFY(seen.Ready(pBroker->port()));
        pBoard->write(InstrumentLine(1000, 500));
        const QString speed =
            QStringLiteral("homeassistant/sensor/%1/speed/config").arg(pStationId);
        QTRY_VERIFY(seen.Count(speed) >= 1);
        // A publish after the first: whatever the station sends with a state has gone too.
        const QString state = QStringLiteral("ventaro/") + pStationId + "/state";
        const int states = seen.Count(state);
        pBoard->write(InstrumentLine(1000, 500));
        QTRY_VERIFY(seen.Count(state) > states);
        // Every message seen on any topic is checked, so a single aviation topic fails the test.
        for (const SeenMessage& m : seen.messages())
            QVERIFY2(!m.topic.contains(QLatin1String("aviation")), qPrintable(m.topic));
    }
};

QTEST_GUILESS_MAIN(TestStationMqttAviation)
#include "tst_station_mqtt_aviation.moc"
