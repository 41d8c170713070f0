// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/MqttOutput.h"

#include "mqtt/MinuteOutbox.h"
#include "mqtt/MqttAviation.h"

#include "mqtt/MqttPublisher.h"
#include "mqtt/MqttSettings.h"
#include "output/QcNow.h"
#include "output/StationView.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"

#include <QDateTime>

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
                       s.stationId,
                       s.stationName,
                       s.discoveryPrefix}
        .join(QChar(0));
}

// How often the other outputs' parts are looked at: a network's result changes at most every
// minute or so, and a look costs a few microseconds.
constexpr int kPartsEveryMs = 1000;

} // namespace

MqttOutput::MqttOutput(StationView& station, QObject* parent) : StationOutput(station, parent) {
    connect(&pPartsTimer, &QTimer::timeout, this, &MqttOutput::PublishParts);
}

MqttOutput::~MqttOutput() = default;

void MqttOutput::ApplySettings() {
    // Settings from before home automation existed (a store without its defaults): off.
    if (!settings::MqttEnabled.Stored()) {
        Stop();
        return;
    }
    const MqttSettings settings = MqttSettings::FromPrefs();
    const QString problem = settings.enabled ? settings.Problem() : QString();
    if (!settings.enabled || !problem.isEmpty()) {
        // Said once for the settings that have it, not at every reconnection of the board.
        const QString key = problem.isEmpty() ? QString() : QStringLiteral("problem:") + problem;
        const bool tell = !problem.isEmpty() && key != pSettingsKey;
        Stop();
        pSettingsKey = key;
        pProblem = problem;
        if (tell)
            emit messageForUser({QStringLiteral("MQTT publishing is off: ") + problem,
                                 StationMessage::Kind::Error, QStringLiteral("mqtt")});
        return;
    }
    pProblem.clear();
    const QString key = SettingsKey(settings);
    if (pMqtt && key == pSettingsKey) {
        ApplyMinutes();
        return;
    }
    Stop();
    pSettingsKey = key;
    pMqtt = std::make_unique<MqttPublisher>();
    connect(pMqtt.get(), &MqttPublisher::stateChanged, this, &StationOutput::healthChanged);
    connect(pMqtt.get(), &MqttPublisher::message, this, &StationOutput::messageForUser);
    connect(pMqtt.get(), &MqttPublisher::resetPressed, this,
            [this] { Station().RequestReset(QStringLiteral("Home Assistant")); });
    connect(
        pMqtt.get(), &MqttPublisher::jobPressed, this, [this](bool start, const QString& profile) {
            JobRequest request;
            request.kind = start ? JobRequest::Kind::Start : JobRequest::Kind::Stop;
            request.profile = profile;
            // A button says nothing more: the job is named after its profile and start.
            request.name = QStringLiteral("%1 %2").arg(
                profile, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
            request.operatorName = QStringLiteral("Home Assistant user");
            request.who = QStringLiteral("Home Assistant");
            QString words;
            if (!Station().RequestJob(request, &words))
                emit messageForUser({QStringLiteral("Home Assistant's job button: ") + words,
                                     StationMessage::Kind::Warning, QStringLiteral("mqtt")});
        });
    pMqtt->SetSource([this] { return Snapshot(); });
    pMqtt->SetAviationSource([this] { return MqttAviation::FromReport(Station().Aviation()); });
    pMqtt->SetAlertRules(Station().AlertRules());
    pMqtt->Start(settings.Publisher());
    Arrived(Station().AlarmLatched(), Station().State());
    PublishParts();
    pPartsTimer.start(kPartsEveryMs);
    ApplyMinutes();
}

void MqttOutput::ApplyMinutes() {
    const QString path = Station().HistoryPath();
    if (!pMqtt || !settings::MqttMinutes.Boolean() || path.isEmpty()) {
        pMinutes.reset();
        return;
    }
    if (pMinutes)
        return;
    pMinutes =
        std::make_unique<MinuteOutbox>(pMqtt->Client(), pMqtt->Base() + QStringLiteral("/minute"),
                                       path, settings::StationID.Text());
}

WindSnapshot MqttOutput::Snapshot() {
    const StationView& station = Station();
    bool haveReading = false;
    const StationReading last = station.LastReading(&haveReading);
    WindSnapshot s;
    s.reading = haveReading;
    s.time = last.time;
    s.speed = last.speed;
    s.max = last.maxSpeed;
    s.min = last.minSpeed;
    s.average = last.averageSpeed;
    s.statistics = !pResetShown;
    s.direction = last.directionDegrees;
    s.directionText = last.directionText;
    // Without a reading the unit is the one the read-out is set to.
    s.unit = haveReading ? last.units : station.Units();
    s.alarm = station.AlarmLatched();
    s.connection = StationState::Key(station.State());
    const QString firmware = station.FirmwareVersion().trimmed();
    if (!firmware.isEmpty())
        pFirmware = firmware;
    s.firmware = pFirmware;
    // The station's live wind figures, in the user's unit like the rest.
    if (haveReading) {
        const WindFigures figures = station.Figures();
        const double perMps = last.unitsPerMps;
        const auto inUnit = [perMps](std::optional<double> mps) {
            return mps ? std::optional<double>(*mps * perMps) : std::nullopt;
        };
        s.mean2 = inUnit(figures.mean2);
        s.mean10 = inUnit(figures.mean10);
        s.gust = inUnit(figures.gust);
        s.lull = inUnit(figures.lull);
        s.qc = QcNow(last, figures);
        s.suspect10 = figures.suspect10;
        s.failed10 = figures.failed10;
        s.goodShareToday = figures.goodShareToday;
        s.recovery24h = figures.recovery24h;
    }
    return s;
}

void MqttOutput::PublishParts() {
    if (!pMqtt)
        return;
    QList<PartStatus> parts;
    for (const OutputHealth& health : Station().OutputsHealth())
        for (const OutputPart& part : health.parts)
            parts.append({health.name, part});
    pMqtt->SetParts(parts);
}

void MqttOutput::Stop() {
    pPartsTimer.stop();
    pMinutes.reset();
    pMqtt.reset(); // an orderly stop: "offline" on the availability topic
    pSettingsKey.clear();
}

void MqttOutput::Arrived(bool alarm, StationState::Connection state) {
    // The first line makes the connection live just before its reading is taken: the reading
    // brings both.
    bool haveReading = false;
    Station().LastReading(&haveReading);
    if (pMqtt && (haveReading || !StationState::Measuring(state)))
        pMqtt->ReadingArrived(alarm, StationState::Key(state));
}

void MqttOutput::TakeReading(const StationReading& reading) {
    pResetShown = false; // its statistics start after the reset
    if (pMqtt)
        pMqtt->ReadingArrived(reading.alarm, StationState::Key(Station().State()));
}

void MqttOutput::ConnectionChanged(StationState::Connection state) {
    // A change of the connection goes out at once (the publisher sees it differs).
    Arrived(Station().AlarmLatched(), state);
}

void MqttOutput::AlarmChanged(bool latched) {
    // An alarm that latches or is reset goes out at once.
    Arrived(latched, Station().State());
}

void MqttOutput::StatisticsReset() {
    pResetShown = true;
    // A latched alarm is about to be reset: its change publishes the state at once.
    if (pMqtt && !Station().AlarmLatched())
        pMqtt->PublishNow();
}

void MqttOutput::AlertRulesChanged() {
    if (pMqtt)
        pMqtt->SetAlertRules(Station().AlertRules());
}

void MqttOutput::WorkChanged() {
    if (pMqtt)
        pMqtt->SetWork(Station().Work(), Station().Units());
}

bool MqttOutput::TakeAlert(const AnnouncedAlert& alert, QString* words) {
    if (!pMqtt) {
        if (words)
            *words = pProblem.isEmpty() ? QStringLiteral("not sent: MQTT publishing is off")
                                        : QStringLiteral("not sent: ") + pProblem;
        return false;
    }
    const bool ok = pMqtt->PublishAlert(alert);
    if (words)
        *words = ok ? QStringLiteral("published")
                    : QStringLiteral("not sent: the broker is not connected (%1)")
                          .arg(pMqtt->Client().StateText());
    return ok;
}

OutputHealth MqttOutput::Health() const {
    OutputHealth health;
    health.name = OutputName();
    health.enabled = pMqtt != nullptr;
    if (pMqtt) {
        health.state = pMqtt->Client().StateText();
        health.ok = health.state == QLatin1String("connected");
    } else if (!pProblem.isEmpty()) {
        health.enabled = true;
        health.ok = false;
        health.state = QStringLiteral("off: ") + pProblem;
    }
    return health;
}
