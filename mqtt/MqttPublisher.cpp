#include "mqtt/MqttPublisher.h"

#include <QRandomGenerator>

namespace {
constexpr int kRetainedQos = 1; // availability and discovery must arrive
constexpr int kStateQos = 0;    // a lost state is replaced by the next; nothing queues
} // namespace

MqttPublisher::MqttPublisher(QObject* parent) : QObject(parent) {
    m_pending.setSingleShot(true);
    m_birth.setSingleShot(true);
    connect(&m_pending, &QTimer::timeout, this, &MqttPublisher::publishState);
    connect(&m_birth, &QTimer::timeout, this, &MqttPublisher::onConnected);
    connect(&m_client, &MqttClient::connected, this, &MqttPublisher::onConnected);
    connect(&m_client, &MqttClient::messageReceived, this, &MqttPublisher::onMessage);
    connect(&m_client, &MqttClient::stateChanged, this, [this](const QString& text) {
        if (const std::optional<StationMessage> said = m_log.Next(m_client.state(), text))
            emit message(*said);
        emit stateChanged(text);
    });
}

MqttPublisher::~MqttPublisher() {
    m_client.blockSignals(true);
    stop();
}

void MqttPublisher::start(const Settings& settings) {
    stop();
    m_settings = settings;
    m_settings.intervalSeconds = std::clamp(settings.intervalSeconds, 1, 3600);
    m_base = MqttPayloads::BaseTopic(settings.baseTopic, settings.station.stationId);
    MqttConfig config = settings.connection;
    config.availabilityTopic = MqttPayloads::AvailabilityTopic(m_base);
    if (config.clientId.isEmpty())
        config.clientId =
            QStringLiteral("ventaro-") + MqttPayloads::NodeId(settings.station.stationId);
    m_lastSent.reset();
    m_statePublishes = 0;
    m_prefix = MqttPayloads::Prefix(settings.discoveryPrefix);
    m_log = MqttStatusLog(QStringLiteral("%1:%2").arg(config.host).arg(config.port));
    m_client.subscribe(MqttPayloads::StatusTopic(m_prefix), 1);
    m_client.start(config);
}

void MqttPublisher::stop() {
    m_pending.stop();
    m_birth.stop();
    m_client.stop();
}

void MqttPublisher::setSnapshot(const WindSnapshot& snapshot) {
    m_latest = snapshot;
    schedule(m_lastSent && (m_lastSent->alarm != snapshot.alarm ||
                            m_lastSent->connection != snapshot.connection));
}

void MqttPublisher::setSource(std::function<WindSnapshot()> source) {
    m_source = std::move(source);
}

void MqttPublisher::readingArrived(bool alarm, const QString& connection) {
    if (!m_source)
        return;
    if (!m_latest) // the first reading: discovery needs its unit
        m_latest = m_source();
    schedule(m_lastSent && (m_lastSent->alarm != alarm || m_lastSent->connection != connection));
}

void MqttPublisher::schedule(bool urgent) {
    const qint64 interval = m_settings.intervalSeconds * 1000LL;
    if (urgent || !m_sinceSent.isValid() || m_sinceSent.elapsed() >= interval) {
        publishState();
        return;
    }
    if (!m_pending.isActive())
        m_pending.start(static_cast<int>(interval - m_sinceSent.elapsed()));
}

void MqttPublisher::setDiscovery(bool on) {
    if (m_settings.discovery == on)
        return;
    m_settings.discovery = on;
    publishDiscovery();
}

void MqttPublisher::onConnected() {
    m_birth.stop();
    // The client has published "online" already; the configs come before the state they read.
    m_discoverySent = false;
    publishState();
}

void MqttPublisher::onMessage(const QString& topic, const QByteArray& payload) {
    if (topic != MqttPayloads::StatusTopic(m_prefix) || payload.trimmed() != "online" ||
        !m_settings.discovery)
        return;
    const int low = std::max(0, m_settings.birthDelayMinMs);
    const int high = std::max(low, m_settings.birthDelayMaxMs);
    m_birth.start(low + static_cast<int>(QRandomGenerator::global()->bounded(high - low + 1)));
}

void MqttPublisher::publishState() {
    m_pending.stop();
    if (m_client.state() != MqttClient::State::Connected)
        return;
    // A source is asked only once a reading has arrived: before that it has nothing to give.
    if (!m_latest)
        return;
    if (m_source)
        m_latest = m_source();
    // The configs carry the unit and the board's firmware: sent again when either changes.
    if (!m_discoverySent || (m_lastSent && (m_lastSent->unit != m_latest->unit ||
                                            m_lastSent->firmware != m_latest->firmware)))
        publishDiscovery();
    if (m_client.publish(MqttPayloads::StateTopic(m_base), MqttPayloads::StateJson(*m_latest),
                         kStateQos, true)) {
        m_lastSent = m_latest;
        m_sinceSent.start();
        ++m_statePublishes;
    }
}

void MqttPublisher::publishDiscovery() {
    if (m_client.state() != MqttClient::State::Connected)
        return;
    // Without a reading yet the unit is unknown: the configs wait for the first one.
    if (m_settings.discovery && !m_latest)
        return;
    MqttPayloads::DiscoveryOptions options;
    options.prefix = m_prefix;
    options.intervalSeconds = m_settings.intervalSeconds;
    const QList<MqttMessage> messages =
        m_settings.discovery
            ? MqttPayloads::Discovery(m_settings.station, m_base, *m_latest, options)
            : MqttPayloads::DiscoveryRemoval(m_settings.station, m_prefix);
    for (const MqttMessage& message : messages)
        m_client.publish(message.topic, message.payload, kRetainedQos, true);
    m_discoverySent = true;
}
