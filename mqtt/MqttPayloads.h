// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "output/AlertAnnouncement.h"
#include "output/OutputHealth.h"
#include "wind/Quality.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One station's readings as they are published, in the user's unit.
struct WindSnapshot {
    // False while the station has no reading yet (no board): every figure is then null and
    // only the connection, the unit and the alarm are known.
    bool reading = true;
    QDateTime time; // when the reading was taken
    double speed = 0;
    double max = 0;
    double min = 0;
    double average = 0;
    // False just after the read-out's statistics were reset, until the next reading: the
    // maximum, minimum and average are then null.
    bool statistics = true;
    // From the wind history's statistics, when the station has them.
    std::optional<double> mean2, mean10, gust, lull;
    int direction = 0;     // degrees
    QString directionText; // as the window shows it ("N/NW"); the state carries the standard one
    QString unit;          // "MPH", "KPH", "M/S" or "Knots"
    bool alarm = false;
    QString connection; // the instrument connection's state, in words
    QString firmware;   // the board's firmware version; empty: not known yet
    // Quality: the verdict on the newest reading and second, the flagged seconds of the last
    // 10 minutes, and the shares (0..1) of today's seconds that were good and of the last 24
    // hours' seconds that hold a usable reading.
    wind::QcVerdict qc;
    int suspect10 = 0;
    int failed10 = 0;
    std::optional<double> goodShareToday, recovery24h;
};

// Who publishes: what Home Assistant's device and origin blocks say.
struct StationInfo {
    QString stationId;
    QString name; // the device's name in Home Assistant; empty: "Ventaro <station id>"
    QString swVersion;
    QString model = QStringLiteral("Wind instrument");
    QString supportUrl;
};

// A part of one of the station's outputs (a network of the uploads), published as a diagnostic
// entity of the station's device: its state is the part's last result in words.
struct PartStatus {
    QString output; // the output's name ("uploads")
    OutputPart part;
};

struct MqttMessage {
    QString topic;
    QByteArray payload;
    bool operator==(const MqttMessage& other) const {
        return topic == other.topic && payload == other.payload;
    }
};

// The topics and payloads: plain functions, no connection.
namespace MqttPayloads {

inline constexpr const char* DiscoveryPrefix = "homeassistant";

// How the discovery configs are published: under which prefix, and how long Home Assistant
// keeps a measurement without a new state (from the publish interval).
struct DiscoveryOptions {
    QString prefix = QLatin1String(DiscoveryPrefix);
    int intervalSeconds = 5;
};
// Seconds after which Home Assistant marks a measurement unavailable without a new state:
// three publish intervals, at least 30 s.
int ExpireAfter(int intervalSeconds);
// The prefix as configured (trimmed, trailing slashes dropped), or the default when empty.
QString Prefix(const QString& configured);
// Why a discovery prefix cannot be used, or empty when it can.
QString PrefixProblem(const QString& prefix);
// `<prefix>/status`: where Home Assistant announces itself.
QString StatusTopic(const QString& prefix);
// Every word the `connection` key can carry, for the enum entity's options.
QStringList ConnectionWords();
// The words of the "Data quality" sensor: "good" (pass, or not evaluated), "suspect", "bad"
// (fail or missing); a verdict's word is that of its worse flag.
QStringList QualityWords();
QString QualityWord(const wind::QcVerdict& verdict);

// The unit as Home Assistant spells it, and the factor that turns a value into it. Ventaro's
// four units map one to one; a unit Home Assistant has no name for is published in m/s.
struct HaUnit {
    QString name;
    double factor;
};
HaUnit UnitFor(const QString& ventaroUnit);
// Beaufort force (0..12) of a speed in metres per second.
int Beaufort(double metresPerSecond);
// A speed below what the display shows as 0.0: the vane has no meaningful direction then.
bool Calm(double speed);

// `ventaro/<station id>` unless the user chose a base topic.
QString BaseTopic(const QString& configured, const QString& stationId);
// Why a base topic cannot be published to, or empty when it can.
QString BaseTopicProblem(const QString& topic);
// The station id with only the characters Home Assistant accepts in ids and topic levels.
QString NodeId(const QString& stationId);

QString AvailabilityTopic(const QString& base);
QString StateTopic(const QString& base);

// The `<base>/state` JSON object. Every key is always there (null when unknown), so that the
// entities' templates never miss one; each speed is given in the user's unit and, as
// `<key>_mps`, in metres per second.
QByteArray StateJson(const WindSnapshot& snapshot);
// The retained discovery configs, one per entity, and the reset button's.
QList<MqttMessage> Discovery(const StationInfo& station, const QString& base,
                             const WindSnapshot& snapshot, const DiscoveryOptions& options = {});
// Empty retained payloads on every config topic a station may have published: removes them.
QList<MqttMessage> DiscoveryRemoval(const StationInfo& station,
                                    const QString& prefix = QLatin1String(DiscoveryPrefix));

// The device block every entity of the station carries, and who made the configs: for configs
// built beside these functions (the aviation entities).
QJsonObject DeviceJson(const StationInfo& station, const WindSnapshot& snapshot);
QJsonObject OriginJson(const StationInfo& station);

// `<base>/<output>/<key>` ("ventaro/abc/uploads/windy"): a part's state, retained.
QString PartTopic(const QString& base, const PartStatus& status);
// A part's state: name, state word, the words ("text", at most the 255 characters a Home
// Assistant state holds), ok, last success (ISO 8601 UTC or null), successes and failures.
QByteArray PartJson(const PartStatus& status);
// The config of each part that is on (a diagnostic sensor reading its state's words, with the
// rest as attributes), and an empty payload, which removes it, for each part that is off.
QList<MqttMessage> PartDiscovery(const StationInfo& station, const QString& base,
                                 const WindSnapshot& snapshot, const QList<PartStatus>& parts,
                                 const DiscoveryOptions& options = {});
// Empty retained payloads on the config topic of every part: removes them all.
QList<MqttMessage> PartDiscoveryRemoval(const StationInfo& station, const QList<PartStatus>& parts,
                                        const QString& prefix = QLatin1String(DiscoveryPrefix));

// The alerts' topics: `<base>/alert/<rule id>` (retained "ON"/"OFF"), `<base>/alert/event`
// (every alert and all clear, as JSON, not retained) and the reset button's command topic
// `<base>/reset/set` (payload "PRESS").
QString AlertTopic(const QString& base, const QString& ruleId);
QString AlertEventTopic(const QString& base);
QString ResetTopic(const QString& base);
// The object id of a rule's binary sensor in its config topic and unique id: "alert_<id>".
QString AlertObjectId(const QString& ruleId);
// The config topic of a rule's binary sensor, and the filter matching every binary sensor
// config of the station (the alerts' and the wind alarm's) under `prefix`.
QString AlertConfigTopic(const QString& prefix, const QString& stationId, const QString& ruleId);
QString AlertConfigFilter(const QString& prefix, const QString& stationId);
// The rule id in a topic matched by AlertConfigFilter, or empty when it is not an alert's.
QString RuleIdOfConfigTopic(const QString& topic);
// Where an earlier version put the alerts' configs and its button, whatever the prefix:
// "homeassistant/+/ventaro_<station id>/+/config". Anything retained there is a leftover.
QString LegacyAlertConfigFilter(const QString& stationId);
// The retained configs of the alert rules (binary sensors of the station's device).
QList<MqttMessage> AlertDiscovery(const StationInfo& station, const QString& base,
                                  const WindSnapshot& snapshot, const QList<AnnouncedRule>& rules,
                                  const DiscoveryOptions& options = {});
// The device block every entity of the station carries, and the origin block of its configs.
QJsonObject DeviceBlock(const StationInfo& station, const WindSnapshot& snapshot);
QJsonObject OriginBlock(const StationInfo& station);
// The config of the "Reset maximum, minimum and alarm" button, and its topic.
MqttMessage ResetButtonDiscovery(const StationInfo& station, const QString& base,
                                 const WindSnapshot& snapshot,
                                 const DiscoveryOptions& options = {});
QString ResetButtonConfigTopic(const QString& prefix, const QString& stationId);
// The event of one alert: rule (its id), title, text, state, condition, time and, when the
// rule watches a figure, its value (one decimal) and unit.
QByteArray AlertEventJson(const AnnouncedAlert& alert);

} // namespace MqttPayloads
