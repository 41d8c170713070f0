// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/MqttPublisher.h"

#include <QRandomGenerator>

namespace {
constexpr int kRetainedQos = 1; // availability and discovery must arrive
constexpr int kStateQos = 0;    // a lost state is replaced by the next; nothing queues
} // namespace

MqttPublisher::MqttPublisher(QObject* parent) : QObject(parent) {
    pPending.setSingleShot(true);
    pBirth.setSingleShot(true);
    connect(&pPending, &QTimer::timeout, this, &MqttPublisher::publishState);
    connect(&pBirth, &QTimer::timeout, this, &MqttPublisher::onConnected);
    connect(&pClient, &MqttClient::connected, this, &MqttPublisher::onConnected);
    connect(&pClient, &MqttClient::messageReceived, this, &MqttPublisher::onMessage);
    connect(&pClient, &MqttClient::stateChanged, this, [this](const QString& text) {
        if (const std::optional<StationMessage> said = pLog.Next(pClient.state(), text))
            emit message(*said);
        emit stateChanged(text);
    });
}

MqttPublisher::~MqttPublisher() {
    pClient.blockSignals(true);
    stop();
}

void MqttPublisher::start(const Settings& settings) {
    stop();
    pSettings = settings;
    pSettings.intervalSeconds = std::clamp(settings.intervalSeconds, 1, 3600);
    pBase = MqttPayloads::BaseTopic(settings.baseTopic, settings.station.stationId);
    MqttConfig config = settings.connection;
    config.availabilityTopic = MqttPayloads::AvailabilityTopic(pBase);
    if (config.clientId.isEmpty())
        config.clientId =
            QStringLiteral("ventaro-") + MqttPayloads::NodeId(settings.station.stationId);
    pLastSent.reset();
    pStatePublishes = 0;
    pPrefix = MqttPayloads::Prefix(settings.discoveryPrefix);
    pLog = MqttStatusLog(QStringLiteral("%1:%2").arg(config.host).arg(config.port));
    pClient.subscribe(MqttPayloads::StatusTopic(pPrefix), 1);
    pClient.start(config);
}

void MqttPublisher::stop() {
    pPending.stop();
    pBirth.stop();
    pClient.stop();
}

void MqttPublisher::setSnapshot(const WindSnapshot& snapshot) {
    pLatest = snapshot;
    schedule(pLastSent &&
             (pLastSent->alarm != snapshot.alarm || pLastSent->connection != snapshot.connection));
}

void MqttPublisher::setSource(std::function<WindSnapshot()> source) {
    pSource = std::move(source);
}

void MqttPublisher::readingArrived(bool alarm, const QString& connection) {
    if (!pSource)
        return;
    if (!pLatest) // the first reading: discovery needs its unit
        pLatest = pSource();
    schedule(pLastSent && (pLastSent->alarm != alarm || pLastSent->connection != connection));
}

void MqttPublisher::schedule(bool urgent) {
    const qint64 interval = pSettings.intervalSeconds * 1000LL;
    if (urgent || !pSinceSent.isValid() || pSinceSent.elapsed() >= interval) {
        publishState();
        return;
    }
    if (!pPending.isActive())
        pPending.start(static_cast<int>(interval - pSinceSent.elapsed()));
}

void MqttPublisher::setDiscovery(bool on) {
    if (pSettings.discovery == on)
        return;
    pSettings.discovery = on;
    publishDiscovery();
}

void MqttPublisher::onConnected() {
    pBirth.stop();
    // The client has published "online" already; the configs come before the state they read.
    pDiscoverySent = false;
    pPartsSent.clear();
    pPartsConfigured.clear();
    publishState();
    publishParts();
}

void MqttPublisher::onMessage(const QString& topic, const QByteArray& payload) {
    if (topic != MqttPayloads::StatusTopic(pPrefix) || payload.trimmed() != "online" ||
        !pSettings.discovery)
        return;
    const int low = std::max(0, pSettings.birthDelayMinMs);
    const int high = std::max(low, pSettings.birthDelayMaxMs);
    pBirth.start(low + static_cast<int>(QRandomGenerator::global()->bounded(high - low + 1)));
}

void MqttPublisher::publishState() {
    pPending.stop();
    if (pClient.state() != MqttClient::State::Connected)
        return;
    // A source is asked only once a reading has arrived: before that it has nothing to give.
    if (!pLatest)
        return;
    if (pSource)
        pLatest = pSource();
    // The configs carry the unit and the board's firmware: sent again when either changes.
    if (!pDiscoverySent || (pLastSent && (pLastSent->unit != pLatest->unit ||
                                          pLastSent->firmware != pLatest->firmware)))
        publishDiscovery();
    if (pClient.publish(MqttPayloads::StateTopic(pBase), MqttPayloads::StateJson(*pLatest),
                        kStateQos, true)) {
        pLastSent = pLatest;
        pSinceSent.start();
        ++pStatePublishes;
    }
}

void MqttPublisher::publishDiscovery() {
    if (pClient.state() != MqttClient::State::Connected)
        return;
    // Without a reading yet the unit is unknown: the configs wait for the first one.
    if (pSettings.discovery && !pLatest)
        return;
    MqttPayloads::DiscoveryOptions options;
    options.prefix = pPrefix;
    options.intervalSeconds = pSettings.intervalSeconds;
    const QList<MqttMessage> messages =
        pSettings.discovery ? MqttPayloads::Discovery(pSettings.station, pBase, *pLatest, options)
                            : MqttPayloads::DiscoveryRemoval(pSettings.station, pPrefix);
    for (const MqttMessage& message : messages)
        pClient.publish(message.topic, message.payload, kRetainedQos, true);
    const QList<MqttMessage> parts =
        pSettings.discovery
            ? MqttPayloads::PartDiscovery(pSettings.station, pBase, *pLatest, pParts, options)
            : MqttPayloads::PartDiscoveryRemoval(pSettings.station, pParts, pPrefix);
    for (const MqttMessage& message : parts)
        pClient.publish(message.topic, message.payload, kRetainedQos, true);
    pPartsConfigured.clear();
    for (const PartStatus& part : pParts)
        pPartsConfigured.insert(MqttPayloads::PartTopic(pBase, part),
                                pSettings.discovery && part.part.enabled);
    pDiscoverySent = true;
}

void MqttPublisher::setParts(const QList<PartStatus>& parts) {
    pParts = parts;
    publishParts();
}

void MqttPublisher::publishParts() {
    if (pClient.state() != MqttClient::State::Connected)
        return;
    // A part switched on or off since the configs went out: its config follows, before its state.
    if (pDiscoverySent && pSettings.discovery) {
        QList<PartStatus> changed;
        for (const PartStatus& part : pParts) {
            const QString topic = MqttPayloads::PartTopic(pBase, part);
            if (pPartsConfigured.value(topic, false) != part.part.enabled) {
                changed.append(part);
                pPartsConfigured.insert(topic, part.part.enabled);
            }
        }
        if (!changed.isEmpty())
            for (const MqttMessage& message :
                 MqttPayloads::PartDiscovery(pSettings.station, pBase, *pLatest, changed,
                                             {pPrefix, pSettings.intervalSeconds}))
                pClient.publish(message.topic, message.payload, kRetainedQos, true);
    }
    for (const PartStatus& part : pParts) {
        const QString topic = MqttPayloads::PartTopic(pBase, part);
        if (part.part.enabled) {
            const QByteArray payload = MqttPayloads::PartJson(part);
            const auto sent = pPartsSent.constFind(topic);
            if (sent != pPartsSent.constEnd() && *sent == payload)
                continue;
            if (pClient.publish(topic, payload, kRetainedQos, true))
                pPartsSent.insert(topic, payload);
        } else {
            // Off: its retained state goes too, once a connection (it may be from an earlier
            // run); an empty payload stands for "cleared".
            const auto sent = pPartsSent.constFind(topic);
            if (sent != pPartsSent.constEnd() && sent->isEmpty())
                continue;
            if (pClient.publish(topic, QByteArray(), kRetainedQos, true))
                pPartsSent.insert(topic, QByteArray());
        }
    }
}
