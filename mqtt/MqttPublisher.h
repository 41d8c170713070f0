// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "mqtt/MqttAviation.h"
#include "mqtt/MqttClient.h"
#include "mqtt/MqttPayloads.h"
#include "mqtt/MqttStatusLog.h"
#include "output/StationMessage.h"
#include "output/WorkAnnouncement.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

// Publishes one station's wind to a broker: `<base>/state` (retained) at most every interval
// and at once when the alarm or the connection changes, Home Assistant discovery (retained, or
// removed when turned off), and the availability through the client. After every (re)connect,
// and shortly after Home Assistant announces itself online, everything retained is sent again.
// The alerts the station announces are published here too, on the same connection: a binary
// sensor per rule with its retained state, an event per alert, and the reset button (always
// discovered with discovery on). Configs and states of rules that no longer exist, found
// retained on the broker, are cleared; so are those an earlier version left elsewhere.
class MqttPublisher : public QObject {
    Q_OBJECT
public:
    struct Settings {
        MqttConfig connection; // its availability topic and client id are set from the base
        QString baseTopic;     // empty: ventaro/<station id>
        int intervalSeconds = 5;
        bool discovery = true;
        QString
            discoveryPrefix; // empty: "homeassistant"; Home Assistant's status topic is under it
        StationInfo station;
        // Home Assistant's birth message is answered after a random wait in this range, so a
        // restart of Home Assistant is not met by every station at the same instant.
        int birthDelayMinMs = 1000;
        int birthDelayMaxMs = 5000;
    };

    explicit MqttPublisher(QObject* parent = nullptr);
    ~MqttPublisher() override;

    void Start(const Settings& settings);
    // "offline" on the availability topic, then disconnects.
    void Stop();

    // The latest reading; published now when the interval allows, else at its end. An alarm or
    // connection different from the last one published goes out at once.
    void SetSnapshot(const WindSnapshot& snapshot);
    // Where readings come from when the station pulls rather than pushes: ReadingArrived() is
    // then all a reading costs, and `source` is asked only when a publish is due.
    void SetSource(std::function<WindSnapshot()> source);
    void ReadingArrived(bool alarm, const QString& connection);
    // Where the aviation wind comes from: published with each state (`<base>/aviation`,
    // retained, when it changed) with its entities while the user has it on; its entities
    // are removed when it goes off or a runway leaves the list.
    void SetAviationSource(std::function<MqttAviation::State()> source);
    // Turns discovery on (configs published) or off (configs removed) while running.
    void SetDiscovery(bool on);
    // The parts of the station's outputs (the networks of the uploads). Each part that is on has
    // its state retained at PartTopic and, with discovery, a diagnostic entity; a part that goes
    // off has both removed. Only what changed is published.
    void SetParts(const QList<PartStatus>& parts);
    // The alert rules shown in Home Assistant; rules gone from the list are cleared.
    void SetAlertRules(const QList<AnnouncedRule>& rules);
    // Publishes one alert: its rule's retained state and the event. False when not connected.
    bool PublishAlert(const AnnouncedAlert& alert);
    // Publishes the state now, whatever the interval (a reset shows at once).
    void PublishNow();
    // Go or no-go (MqttWork): the profiles' states, the job and the trends, with speeds in
    // `unit`. Published while there is a profile: at once when a state or the job changes,
    // else at most every interval; with discovery, the entities follow the profiles.
    void SetWork(const WorkAnnouncement& work, const QString& unit);

    QString Base() const { return pBase; }
    const MqttClient& Client() const { return pClient; }
    // For what else goes to the broker on this one connection (the minute rows).
    MqttClient& Client() { return pClient; }
    // Publishes of the state since start (for tests and figures).
    int StatePublishes() const { return pStatePublishes; }

signals:
    void stateChanged(const QString& text);
    // A change of the connection worth telling the user (connected, refused, lost, back).
    void message(const StationMessage& message);
    // Home Assistant's reset button was pressed.
    void resetPressed();
    // A job button was pressed: start under `profile`, or stop (`start` false).
    void jobPressed(bool start, const QString& profile);

private:
    void OnConnected();
    void OnMessage(const QString& topic, const QByteArray& payload);
    void PublishState();
    // Publishes now when `urgent` or the interval has passed, else once it has.
    void Schedule(bool urgent);
    void PublishDiscovery();
    void PublishParts();
    // The alert rules' configs (when `configs` and discovery is on) and states not yet out
    // on this connection.
    void PublishAlertRules(bool configs);
    // A retained message from the broker on one of the topics the station owns: cleared when
    // it belongs to nothing the station publishes now.
    void ClearLeftover(const QString& topic);
    bool HasRule(const QString& objectId) const;
    void PublishAviation();
    void PublishWork(bool force);

    Settings pSettings;
    QString pBase;
    MqttClient pClient;
    std::function<WindSnapshot()> pSource;
    std::optional<WindSnapshot> pLatest;
    std::optional<WindSnapshot> pLastSent;
    QElapsedTimer pSinceSent;
    QTimer pPending;
    QTimer pBirth;
    int pStatePublishes = 0;
    bool pDiscoverySent = false;
    QString pPrefix;
    MqttStatusLog pLog;
    QList<PartStatus> pParts;
    QHash<QString, QByteArray> pPartsSent; // state topic -> payload published since connecting
    QHash<QString, bool> pPartsConfigured; // state topic -> whether its config is out
    QList<AnnouncedRule> pAlertRules;
    QHash<QString, QByteArray> pAlertConfigsSent; // config topic -> payload since connecting
    QHash<QString, bool> pAlertStatesSent;        // rule id -> state since connecting
    std::function<MqttAviation::State()> pAviationSource;
    // The aviation configs out (topic -> payload; empty: to send again) and the last state.
    QHash<QString, QByteArray> pAviationConfigs;
    std::optional<QByteArray> pAviationSent;
    WorkAnnouncement pWork;
    QString pWorkUnit;
    QString pWorkStates;         // the profiles' states and the job as last published
    QElapsedTimer pWorkSince;    // since the work state was last published
    QStringList pWorkConfigured; // the profile keys whose entities are out on this connection
    bool pWorkDiscoverySent = false;
};
