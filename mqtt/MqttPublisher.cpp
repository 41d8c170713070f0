// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/MqttPublisher.h"

#include "mqtt/MqttWork.h"

#include <QRandomGenerator>

namespace {
constexpr int kRetainedQos = 1; // availability and discovery must arrive
constexpr int kStateQos = 0;    // a lost state is replaced by the next; nothing queues
// Delay in ms before OnConnected runs again after ClearLeftover has cleared a config from the old
// "homeassistant/+/ventaro_<node>" layout, so the re-announced configs follow the removal.
constexpr int kAfterLegacyMs = 2000;
} // namespace

// Both timers are single-shot. pPending fires PublishState once at the end of a throttled
// interval. pBirth reruns the whole reconnect path (OnConnected) once, either after Home
// Assistant's birth message or after a legacy config was cleared.
MqttPublisher::MqttPublisher(QObject* parent) : QObject(parent) {
    pPending.setSingleShot(true);
    pBirth.setSingleShot(true);
    connect(&pPending, &QTimer::timeout, this, &MqttPublisher::PublishState);
    connect(&pBirth, &QTimer::timeout, this, &MqttPublisher::OnConnected);
    connect(&pClient, &MqttClient::connected, this, &MqttPublisher::OnConnected);
    connect(&pClient, &MqttClient::messageReceived, this, &MqttPublisher::OnMessage);
    // pLog decides from the client's state and the text whether this transition is worth a user
    // message. stateChanged is emitted for every transition either way.
    connect(&pClient, &MqttClient::stateChanged, this, [this](const QString& text) {
        if (const std::optional<StationMessage> said = pLog.Next(pClient.CurrentState(), text))
            emit message(*said);
        emit stateChanged(text);
    });
}

// Blocking the client's signals first keeps the state changes that Stop causes from reaching this
// object's slots and lambda while it is being destroyed.
MqttPublisher::~MqttPublisher() {
    pClient.blockSignals(true);
    Stop();
}

// Stop comes first, so a restart drops pending timers and the old connection before the new
// settings apply.
void MqttPublisher::Start(const Settings& settings) {
    Stop();
    pSettings = settings;
    // Clamped to 1..3600 s: 0 becomes 1 s and 7200 becomes 3600 s. Schedule, ExpireAfter and the
    // work throttle all read this value.
    pSettings.intervalSeconds = std::clamp(settings.intervalSeconds, 1, 3600);
    pBase = MqttPayloads::BaseTopic(settings.baseTopic, settings.station.stationId);
    MqttConfig config = settings.connection;
    config.availabilityTopic = MqttPayloads::AvailabilityTopic(pBase);
    // Without a configured id the client id is derived from the station, e.g. "ventaro-" followed
    // by NodeId of the station id.
    if (config.clientId.isEmpty())
        config.clientId =
            QStringLiteral("ventaro-") + MqttPayloads::NodeId(settings.station.stationId);
    // Forgetting the last published snapshot means the unit and firmware checks in PublishState
    // start fresh. A new run's first reading then never counts as an alarm or connection change.
    pLastSent.reset();
    pStatePublishes = 0;
    pPrefix = MqttPayloads::Prefix(settings.discoveryPrefix);
    pLog = MqttStatusLog(QStringLiteral("%1:%2").arg(config.host).arg(config.port));
    // Subscriptions are registered before the client starts. They cover Home Assistant's status
    // (birth), the reset and job buttons, and the station's own retained alert and legacy topics,
    // which come back through OnMessage and ClearLeftover.
    pClient.Subscribe(MqttPayloads::StatusTopic(pPrefix), 1);
    pClient.Subscribe(MqttPayloads::ResetTopic(pBase), 1);
    // What is retained under the station's alert topics tells which rules were announced before.
    pClient.Subscribe(MqttPayloads::AlertConfigFilter(pPrefix, settings.station.stationId), 1);
    pClient.Subscribe(pBase + QStringLiteral("/alert/+"), 1);
    pClient.Subscribe(MqttPayloads::LegacyAlertConfigFilter(settings.station.stationId), 1);
    pClient.Subscribe(MqttWork::JobStopTopic(pBase), 1);
    pClient.Subscribe(MqttWork::JobStartFilter(pBase), 1);
    pClient.Start(config);
}

void MqttPublisher::Stop() {
    pPending.stop();
    pBirth.stop();
    pClient.Stop();
}

// It is urgent only when something was already published and the alarm or the connection differs
// from it. A first snapshot still goes out at once when no publish was timed yet (pSinceSent
// invalid).
void MqttPublisher::SetSnapshot(const WindSnapshot& snapshot) {
    pLatest = snapshot;
    Schedule(pLastSent &&
             (pLastSent->alarm != snapshot.alarm || pLastSent->connection != snapshot.connection));
}

void MqttPublisher::SetSource(std::function<WindSnapshot()> source) {
    pSource = std::move(source);
}

// Without a source a pulled reading has nothing to read, so it is ignored.
void MqttPublisher::ReadingArrived(bool alarm, const QString& connection) {
    if (!pSource)
        return;
    if (!pLatest) // the first reading: discovery needs its unit
        pLatest = pSource();
    // It is also urgent when the last published state had no reading, so the first real figures
    // replace the nulls at once rather than at the interval's end.
    Schedule(pLastSent && (pLastSent->alarm != alarm || pLastSent->connection != connection ||
                           !pLastSent->reading));
}

// Example: with a 5 s interval and 2 s since the last publish, the timer is set to 3000 ms. A
// timer that is already running is not restarted, so a burst of readings gives a single publish at
// the interval's end, made with whatever is latest then.
void MqttPublisher::Schedule(bool urgent) {
    const qint64 interval = pSettings.intervalSeconds * 1000LL;
    if (urgent || !pSinceSent.isValid() || pSinceSent.elapsed() >= interval) {
        PublishState();
        return;
    }
    if (!pPending.isActive())
        pPending.start(static_cast<int>(interval - pSinceSent.elapsed()));
}

void MqttPublisher::SetAviationSource(std::function<MqttAviation::State()> source) {
    pAviationSource = std::move(source);
}

// The aviation state is read on each call. Configs are compared with what went out
// (pAviationConfigs) and published only when they differ; an entry cleared to empty is sent again.
void MqttPublisher::PublishAviation() {
    if (!pAviationSource || pClient.CurrentState() != MqttClient::State::Connected)
        return;
    const MqttAviation::State state = pAviationSource();
    // The configs carry the device, known once the station's configs are out.
    if (pDiscoverySent || !pSettings.discovery) {
        // With discovery off the wanted list is empty, so the loop below clears every aviation
        // config still known.
        const QList<MqttMessage> wanted =
            pSettings.discovery && pLatest
                ? MqttAviation::Discovery(pSettings.station, pBase, *pLatest, state,
                                          {pPrefix, pSettings.intervalSeconds})
                : QList<MqttMessage>();
        QStringList keep;
        for (const MqttMessage& m : wanted) {
            keep << m.topic;
            if (pAviationConfigs.value(m.topic) != m.payload &&
                pClient.Publish(m.topic, m.payload, kRetainedQos, true))
                pAviationConfigs.insert(m.topic, m.payload);
        }
        // A config no longer wanted is cleared with an empty retained payload. It is forgotten
        // only if that publish succeeded, so a failed removal is tried again on the next call.
        for (const QString& topic : pAviationConfigs.keys())
            if (!keep.contains(topic) && pClient.Publish(topic, QByteArray(), kRetainedQos, true))
                pAviationConfigs.remove(topic);
    }
    // Nothing at all for a station that never had it on in this run.
    const QByteArray payload = state.enabled ? MqttAviation::Json(state) : QByteArray();
    // While pAviationSent is empty (nothing sent this run) a disabled state publishes nothing.
    // Once something was sent, turning aviation off publishes an empty retained payload that
    // clears the topic.
    if ((pAviationSent || state.enabled) && pAviationSent != payload &&
        pClient.Publish(MqttAviation::Topic(pBase), payload, kRetainedQos, true))
        pAviationSent = payload;
}

// An unchanged value does nothing. Otherwise PublishDiscovery sends either all configs or their
// removals, together with the parts', alerts' and aviation configs.
void MqttPublisher::SetDiscovery(bool on) {
    if (pSettings.discovery == on)
        return;
    pSettings.discovery = on;
    PublishDiscovery();
}

// Runs on each client connect and when pBirth fires. All "sent on this connection" caches are
// reset, so everything retained goes out again. PublishState comes first because it publishes the
// discovery configs before the state they read.
void MqttPublisher::OnConnected() {
    pBirth.stop();
    // The client has published "online" already; the configs come before the state they read.
    pDiscoverySent = false;
    pPartsSent.clear();
    pPartsConfigured.clear();
    pAlertConfigsSent.clear();
    pAlertStatesSent.clear();
    // The payloads are emptied but the topics are kept, so PublishAviation resends the wanted
    // configs and can still remove those no longer wanted.
    for (QByteArray& payload : pAviationConfigs)
        payload.clear();
    // The placeholder differs from any payload last sent, so the aviation state goes out again.
    // Keeping the value set also lets a disabled state still clear the topic.
    if (pAviationSent)
        pAviationSent = QByteArray("?");
    PublishState();
    PublishParts();
    PublishAlertRules(true);
    pWorkDiscoverySent = false;
    pWorkStates.clear();
    PublishWork(true);
}

// Button presses count only with the trimmed payload "PRESS".
void MqttPublisher::OnMessage(const QString& topic, const QByteArray& payload) {
    if (topic == MqttPayloads::ResetTopic(pBase)) {
        if (payload.trimmed() == "PRESS")
            emit resetPressed();
        return;
    }
    if (topic == MqttWork::JobStopTopic(pBase)) {
        if (payload.trimmed() == "PRESS")
            emit jobPressed(false, QString());
        return;
    }
    // A start press is matched against ProfileKeys(pWork), and its index selects pWork.profiles;
    // the keys are taken to follow the profiles' order. An unknown key is ignored.
    const QString startKey = MqttWork::ProfileKeyOfStartTopic(pBase, topic);
    if (!startKey.isEmpty()) {
        const QStringList keys = MqttWork::ProfileKeys(pWork);
        const qsizetype i = keys.indexOf(startKey);
        if (payload.trimmed() == "PRESS" && i >= 0)
            emit jobPressed(true, pWork.profiles[i].name);
        return;
    }
    // Any other subscribed topic carries a retained message on a topic the station owns. An empty
    // payload is skipped because clearing publishes an empty retained payload, which the broker
    // echoes back.
    if (topic != MqttPayloads::StatusTopic(pPrefix)) {
        if (!payload.isEmpty()) // empty: already cleared (our own clearing comes back too)
            ClearLeftover(topic);
        return;
    }
    if (payload.trimmed() != "online" || !pSettings.discovery)
        return;
    // Defaults give bounded(4001), i.e. 0..4000, so the wait is 1000..5000 ms. A negative minimum
    // becomes 0, and a maximum below the minimum collapses to the minimum. Each new "online"
    // restarts the wait.
    const int low = std::max(0, pSettings.birthDelayMinMs);
    const int high = std::max(low, pSettings.birthDelayMaxMs);
    pBirth.start(low + static_cast<int>(QRandomGenerator::global()->bounded(high - low + 1)));
}

// The pending timer is stopped first, so a publish made early through Schedule or PublishNow is
// not repeated when the timer fires.
void MqttPublisher::PublishState() {
    pPending.stop();
    if (pClient.CurrentState() != MqttClient::State::Connected)
        return;
    // A pushed snapshot must have come; a source always has something to give (without a
    // reading: the connection, the unit and the alarm), so the device is there from the start.
    if (!pLatest && !pSource)
        return;
    // With a source the snapshot is pulled fresh on every publish. Otherwise the last pushed one
    // is used.
    if (pSource)
        pLatest = pSource();
    // The configs carry the unit and the board's firmware: sent again when either changes.
    if (!pDiscoverySent || (pLastSent && (pLastSent->unit != pLatest->unit ||
                                          pLastSent->firmware != pLatest->firmware)))
        PublishDiscovery();
    // pLastSent and the interval clock change only on a successful publish. After a failure a
    // never-started clock makes the next Schedule publish at once.
    if (pClient.Publish(MqttPayloads::StateTopic(pBase), MqttPayloads::StateJson(*pLatest),
                        kStateQos, true)) {
        pLastSent = pLatest;
        pSinceSent.start();
        ++pStatePublishes;
    }
    PublishAviation();
}

// Configs here are published without comparison against a cache. The removal path needs no
// snapshot, so discovery can be turned off before any reading.
void MqttPublisher::PublishDiscovery() {
    if (pClient.CurrentState() != MqttClient::State::Connected)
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
        pClient.Publish(message.topic, message.payload, kRetainedQos, true);
    const QList<MqttMessage> parts =
        pSettings.discovery
            ? MqttPayloads::PartDiscovery(pSettings.station, pBase, *pLatest, pParts, options)
            : MqttPayloads::PartDiscoveryRemoval(pSettings.station, pParts, pPrefix);
    for (const MqttMessage& message : parts)
        pClient.Publish(message.topic, message.payload, kRetainedQos, true);
    // The map is rebuilt as "config out" only for parts that are on while discovery is on.
    // PublishParts compares against it to find parts switched since.
    pPartsConfigured.clear();
    for (const PartStatus& part : pParts)
        pPartsConfigured.insert(MqttPayloads::PartTopic(pBase, part),
                                pSettings.discovery && part.part.enabled);
    pDiscoverySent = true;
    // The alerts' configs carry the same device: they follow it.
    pAlertConfigsSent.clear();
    if (!pSettings.discovery)
        for (const AnnouncedRule& rule : std::as_const(pAlertRules))
            pClient.Publish(
                MqttPayloads::AlertConfigTopic(pPrefix, pSettings.station.stationId, rule.id),
                QByteArray(), kRetainedQos, true);
    PublishAlertRules(true);
    // The aviation configs carry the same device: sent again.
    for (QByteArray& payload : pAviationConfigs)
        payload.clear();
    PublishAviation();
}

void MqttPublisher::PublishNow() {
    PublishState();
}

// Each rule id is passed through NodeId before comparing, so ids that become the same after NodeId
// count as one rule. Callers pass either NodeId of an id or an id taken from a topic.
bool MqttPublisher::HasRule(const QString& objectId) const {
    for (const AnnouncedRule& rule : pAlertRules)
        if (MqttPayloads::NodeId(rule.id) == objectId)
            return true;
    return false;
}

// While disconnected the list is only stored. While connected, each rule in the old list and
// missing from the new one has its config and state topics cleared and is dropped from both
// caches. Then the new list's configs and states are published.
void MqttPublisher::SetAlertRules(const QList<AnnouncedRule>& rules) {
    const QList<AnnouncedRule> before = pAlertRules;
    pAlertRules = rules;
    if (pClient.CurrentState() != MqttClient::State::Connected)
        return; // the next connection publishes the list and clears what it finds left over
    for (const AnnouncedRule& old : before) {
        if (HasRule(MqttPayloads::NodeId(old.id)))
            continue;
        const QString config =
            MqttPayloads::AlertConfigTopic(pPrefix, pSettings.station.stationId, old.id);
        pClient.Publish(config, QByteArray(), kRetainedQos, true);
        pClient.Publish(MqttPayloads::AlertTopic(pBase, old.id), QByteArray(), kRetainedQos, true);
        pAlertConfigsSent.remove(config);
        pAlertStatesSent.remove(old.id);
    }
    PublishAlertRules(true);
}

// Configs need discovery on, the station's configs out (for the device) and a snapshot. Each
// config is published only when its payload differs from the cached one.
void MqttPublisher::PublishAlertRules(bool configs) {
    if (pClient.CurrentState() != MqttClient::State::Connected)
        return;
    // The configs carry the device, known once the first snapshot is.
    if (configs && pSettings.discovery && pDiscoverySent && pLatest) {
        MqttPayloads::DiscoveryOptions options{pPrefix, pSettings.intervalSeconds};
        for (const MqttMessage& m : MqttPayloads::AlertDiscovery(pSettings.station, pBase, *pLatest,
                                                                 pAlertRules, options)) {
            const auto sent = pAlertConfigsSent.constFind(m.topic);
            if (sent != pAlertConfigsSent.constEnd() && *sent == m.payload)
                continue;
            if (pClient.Publish(m.topic, m.payload, kRetainedQos, true))
                pAlertConfigsSent.insert(m.topic, m.payload);
        }
    }
    // A state is cached only after a successful publish, so a failed one is retried on the next
    // call.
    for (const AnnouncedRule& rule : std::as_const(pAlertRules)) {
        const auto sent = pAlertStatesSent.constFind(rule.id);
        if (sent != pAlertStatesSent.constEnd() && *sent == rule.on)
            continue;
        if (pClient.Publish(MqttPayloads::AlertTopic(pBase, rule.id), rule.on ? "ON" : "OFF",
                            kRetainedQos, true))
            pAlertStatesSent.insert(rule.id, rule.on);
    }
}

// The rule's `on` flag is updated in pAlertRules so later resends carry it. The retained state
// goes out only for a rule in the list. The result is that of the event publish (retained false),
// which also goes out for an alert with no rule.
bool MqttPublisher::PublishAlert(const AnnouncedAlert& alert) {
    if (pClient.CurrentState() != MqttClient::State::Connected)
        return false;
    if (!alert.rule.isEmpty()) {
        const bool on = alert.state == QLatin1String("raised");
        for (AnnouncedRule& rule : pAlertRules)
            if (rule.id == alert.rule)
                rule.on = on;
        if (HasRule(MqttPayloads::NodeId(alert.rule)) &&
            pClient.Publish(MqttPayloads::AlertTopic(pBase, alert.rule), on ? "ON" : "OFF",
                            kRetainedQos, true))
            pAlertStatesSent.insert(alert.rule, on);
    }
    return pClient.Publish(MqttPayloads::AlertEventTopic(pBase),
                           MqttPayloads::AlertEventJson(alert), kRetainedQos, false);
}

// Three kinds of topic are checked; anything else is left alone.
void MqttPublisher::ClearLeftover(const QString& topic) {
    if (pClient.CurrentState() != MqttClient::State::Connected)
        return;
    const QString node = MqttPayloads::NodeId(pSettings.station.stationId);
    const QStringList levels = topic.split(QLatin1Char('/'));
    bool leftover = false;
    if (topic.startsWith(pBase + QStringLiteral("/alert/"))) {
        // A rule's state; the event topic is not retained and belongs to no rule.
        const QString id = topic.mid(pBase.size() + 7);
        leftover = id != QLatin1String("event") && !id.contains(QLatin1Char('/')) && !HasRule(id);
    } else if (levels.size() == 5 && levels.at(0) == QLatin1String("homeassistant") &&
               levels.at(2) == QStringLiteral("ventaro_") + node) {
        // Where an earlier version kept the alerts' configs and its button. The button had
        // the unique id the station's button has now, which Home Assistant refuses while the
        // old one is there: everything is sent again once the old one is gone.
        leftover = true;
        if (!pBirth.isActive())
            pBirth.start(kAfterLegacyMs);
    } else if (topic.startsWith(pPrefix + QStringLiteral("/binary_sensor/") + node + '/')) {
        // An empty id (a binary sensor config that is not a rule's) is kept. A rule's config is
        // cleared when discovery is off or the rule is unknown.
        const QString id = MqttPayloads::RuleIdOfConfigTopic(topic);
        leftover = !id.isEmpty() && (!pSettings.discovery || !HasRule(id));
    }
    if (leftover)
        pClient.Publish(topic, QByteArray(), kRetainedQos, true);
}

void MqttPublisher::SetParts(const QList<PartStatus>& parts) {
    pParts = parts;
    PublishParts();
}

// A topic missing from pPartsConfigured counts as not configured (false). A part found switched is
// sent through PartDiscovery: a config when on, an empty payload when off.
void MqttPublisher::PublishParts() {
    if (pClient.CurrentState() != MqttClient::State::Connected)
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
                pClient.Publish(message.topic, message.payload, kRetainedQos, true);
    }
    // An enabled part's JSON is published only when it differs from what went out on this
    // connection.
    for (const PartStatus& part : pParts) {
        const QString topic = MqttPayloads::PartTopic(pBase, part);
        if (part.part.enabled) {
            const QByteArray payload = MqttPayloads::PartJson(part);
            const auto sent = pPartsSent.constFind(topic);
            if (sent != pPartsSent.constEnd() && *sent == payload)
                continue;
            if (pClient.Publish(topic, payload, kRetainedQos, true))
                pPartsSent.insert(topic, payload);
        } else {
            // Off: its retained state goes too, once a connection (it may be from an earlier
            // run); an empty payload stands for "cleared".
            const auto sent = pPartsSent.constFind(topic);
            // An empty cached payload marks "already cleared on this connection", so an off part
            // is cleared once per connection.
            if (sent != pPartsSent.constEnd() && sent->isEmpty())
                continue;
            if (pClient.Publish(topic, QByteArray(), kRetainedQos, true))
                pPartsSent.insert(topic, QByteArray());
        }
    }
}

void MqttPublisher::SetWork(const WorkAnnouncement& work, const QString& unit) {
    pWork = work;
    pWorkUnit = unit;
    PublishWork(false);
}

// Without profiles keys stay empty: the entities are removed if they were out, and nothing is
// published.
void MqttPublisher::PublishWork(bool force) {
    if (pClient.CurrentState() != MqttClient::State::Connected)
        return;
    const QStringList keys =
        pWork.profiles.isEmpty() ? QStringList() : MqttWork::ProfileKeys(pWork);
    // The entities follow the profiles (and go when discovery or the last profile goes).
    const bool wanted = pSettings.discovery && !keys.isEmpty() && pLatest;
    // Configs are sent on the first pass of a connection or when the profile keys changed. Keys
    // that vanished are removed first, then every current config is sent.
    if (wanted && (!pWorkDiscoverySent || keys != pWorkConfigured)) {
        QStringList gone;
        for (const QString& key : std::as_const(pWorkConfigured))
            if (!keys.contains(key))
                gone << key;
        for (const MqttMessage& m :
             MqttWork::WorkDiscoveryRemoval(pSettings.station, pPrefix, gone, false))
            pClient.Publish(m.topic, m.payload, kRetainedQos, true);
        for (const MqttMessage& m : MqttWork::WorkDiscovery(
                 pSettings.station, pBase, *pLatest, pWork, {pPrefix, pSettings.intervalSeconds}))
            pClient.Publish(m.topic, m.payload, kRetainedQos, true);
        pWorkConfigured = keys;
        pWorkDiscoverySent = true;
    } else if (!wanted && pWorkDiscoverySent) {
        for (const MqttMessage& m :
             MqttWork::WorkDiscoveryRemoval(pSettings.station, pPrefix, pWorkConfigured, true))
            pClient.Publish(m.topic, m.payload, kRetainedQos, true);
        pWorkConfigured.clear();
        pWorkDiscoverySent = false;
    }
    if (keys.isEmpty())
        return;
    // The job name (when running) plus each profile's level and reason, separated by NUL
    // characters so neighbouring fields cannot run together and look unchanged.
    QString states = pWork.job.running ? pWork.job.name : QString();
    for (const AnnouncedProfile& p : std::as_const(pWork.profiles))
        states += QChar(0) + p.level + p.reason;
    const qint64 interval = pSettings.intervalSeconds * 1000LL;
    // A forced call or a changed state publishes at once. An unchanged state is republished only
    // when a call comes at least one interval after the last publish.
    if (!force && states == pWorkStates && pWorkSince.isValid() && pWorkSince.elapsed() < interval)
        return;
    if (pClient.Publish(MqttWork::WorkTopic(pBase), MqttWork::WorkJson(pWork, pWorkUnit),
                        kRetainedQos, true)) {
        pWorkStates = states;
        pWorkSince.start();
    }
}
