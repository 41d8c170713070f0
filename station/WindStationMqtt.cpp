// Publishing the station's readings to an MQTT broker, when the settings turn it on.
#include "station/WindStation.h"

#include "history/HistoryRecorder.h"
#include "mqtt/MqttPublisher.h"
#include "mqtt/MqttSettings.h"
#include "prefs/Settings.h"

namespace {

// Everything that, changed, needs a new connection or new topics (the password included, so
// it is kept only in memory, like the settings themselves).
QString SettingsKey(const MqttSettings& s) {
    return QStringList{s.host,
                       QString::number(s.port),
                       s.user,
                       s.password,
                       s.tls ? QStringLiteral("1") : QStringLiteral("0"),
                       s.caFile,
                       s.baseTopic,
                       QString::number(s.intervalSeconds),
                       s.discovery ? QStringLiteral("1") : QStringLiteral("0"),
                       s.stationId}
        .join(QChar(0));
}

} // namespace

void WindStation::StartMqtt() {
    // Settings from before home automation existed (a store without its defaults): off.
    if (!settings::MqttEnabled.Stored()) {
        StopMqtt();
        return;
    }
    const MqttSettings settings = MqttSettings::FromPrefs();
    if (!settings.enabled || !settings.Problem().isEmpty()) {
        StopMqtt();
        return;
    }
    const QString key = SettingsKey(settings);
    if (pMqtt && key == pMqttKey)
        return;
    StopMqtt();
    pMqttKey = key;
    pMqtt = std::make_unique<MqttPublisher>();
    pMqtt->setSource([this] {
        WindSnapshot s;
        s.time = pLastReading.time;
        s.speed = pLastReading.speed;
        s.max = pLastReading.maxSpeed;
        s.min = pLastReading.minSpeed;
        s.average = pLastReading.averageSpeed;
        s.direction = pLastReading.directionDegrees;
        s.directionText = pLastReading.directionText;
        s.unit = pLastReading.units;
        s.alarm = pAlarmLatched;
        s.connection = ConnectionWords(pState);
        // The standard wind figures of the history, in the user's unit like the rest.
        if (myHistory) {
            const WindFigures figures = myHistory->Figures();
            const double perMps = pLastReading.unitsPerMps;
            const auto inUnit = [perMps](std::optional<double> mps) {
                return mps ? std::optional<double>(*mps * perMps) : std::nullopt;
            };
            s.mean2 = inUnit(figures.mean2);
            s.mean10 = inUnit(figures.mean10);
            s.gust = inUnit(figures.gust);
            s.lull = inUnit(figures.lull);
        }
        return s;
    });
    pMqtt->start(settings.Publisher());
    if (pHaveReading)
        pMqtt->readingArrived(pAlarmLatched, ConnectionWords(pState));
}

void WindStation::StopMqtt() {
    pMqtt.reset(); // an orderly stop: "offline" on the availability topic
    pMqttKey.clear();
}

QString WindStation::ConnectionWords(Connection state) {
    return StationState::Key(state);
}
