// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/MqttPayloads.h"

#include "output/StationConnection.h"
#include "prefs/StationName.h"
#include "wind/Beaufort.h"
#include "wind/CompassPoints.h"
#include "wind/WindUnits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace MqttPayloads {
namespace {

// Metres per second in one unit of each of Ventaro's units.
double MetresPerSecond(const QString& ventaroUnit) {
    // The inverse of wind::UnitsPerMps. If a unit had 2 units per m/s, one unit would be 0.5 m/s.
    // StateJson multiplies speeds in the snapshot's unit by this to get the "_mps" fields.
    return 1.0 / wind::UnitsPerMps(ventaroUnit);
}

// Speeds as the display shows them, with one decimal.
double OneDecimal(double value) {
    // NaN and infinities become 0, so the JSON never holds a non-finite number. Other values are
    // rounded to tenths, e.g. 12.36 → 123.6 → 124 → 12.4.
    if (!std::isfinite(value))
        return 0;
    return std::round(value * 10) / 10;
}

// Speeds in metres per second, with two decimals (a tenth of a knot is 0.05 m/s).
double TwoDecimals(double value) {
    // Same guard as OneDecimal, rounding to hundredths instead: 5.144 → 514.4 → 514 → 5.14.
    if (!std::isfinite(value))
        return 0;
    return std::round(value * 100) / 100;
}

// One entity of the device. `field` is the key of the state JSON it reads.
struct Entity {
    // The second level of the config topic, so it decides which kind of Home Assistant entity the
    // config creates.
    QString component; // "sensor" or "binary_sensor"
    // The last level of the config topic and the suffix of the unique id, so it must stay unique
    // within the device.
    QString objectId;
    QString name;
    // May differ from objectId, as "last_reading" reads "time". Discovery builds "{{
    // value_json.<field> }}" from it, so it must match a key that StateJson writes.
    QString field;
    // Selects the block of device class, unit and icon in Discovery's switch, so a new kind needs
    // a case there.
    enum Kind {
        Speed,
        Direction,
        Point,
        Number,
        Alarm,
        Connection,
        LastReading,
        Quality,
        Percent
    } kind;
    // A measurement of the board: unavailable unless the board is connected, and expired when
    // no state came for a while (the program or its computer stopped without a will).
    bool measurement = true;
    // When false, Discovery adds "enabled_by_default": false, so the entity is created but starts
    // disabled.
    bool enabledByDefault = true;
};

// Fields are filled by position: component, object id, name, state field, kind, then measurement
// and enabledByDefault when given. So "Speed, true, false" is a measurement that is off by
// default, and "Connection, false" is not a measurement. Discovery and DiscoveryRemoval both walk
// this list, so an entry dropped here is no longer cleared by DiscoveryRemoval either.
QList<Entity> Entities() {
    const QString sensor = QStringLiteral("sensor");
    return {
        {sensor, "speed", "Wind speed", "speed", Entity::Speed},
        {sensor, "max", "Wind speed maximum", "max", Entity::Speed, true, false},
        {sensor, "min", "Wind speed minimum", "min", Entity::Speed, true, false},
        {sensor, "average", "Wind speed average", "average", Entity::Speed, true, false},
        {sensor, "mean_2min", "Wind speed 2-minute mean", "mean_2min", Entity::Speed},
        {sensor, "mean_10min", "Wind speed 10-minute mean", "mean_10min", Entity::Speed},
        {sensor, "gust", "Wind gust", "gust", Entity::Speed},
        {sensor, "lull", "Wind lull", "lull", Entity::Speed, true, false},
        {sensor, "direction", "Wind direction", "direction", Entity::Direction},
        {sensor, "direction_text", "Wind direction point", "direction_text", Entity::Point},
        {sensor, "beaufort", "Beaufort force", "beaufort", Entity::Number},
        {sensor, "connection", "Instrument connection", "connection", Entity::Connection, false},
        {sensor, "last_reading", "Last reading", "time", Entity::LastReading, false},
        // The check of every reading: the newest one's verdict follows the board (unavailable
        // without it); the day's share of usable seconds is the program's, board or not.
        {sensor, "quality", "Data quality", "quality", Entity::Quality},
        {sensor, "recovery_24h", "Data recovery (24 h)", "recovery_24h", Entity::Percent, false},
        {QStringLiteral("binary_sensor"), "alarm", "Wind alarm", "alarm", Entity::Alarm, false},
    };
}

// For example, prefix "homeassistant", a sensor, node "mast_1" and object "speed" give
// "homeassistant/sensor/mast_1/speed/config".
QString ConfigTopic(const QString& prefix, const Entity& entity, const QString& node) {
    return QStringLiteral("%1/%2/%3/%4/config")
        .arg(prefix, entity.component, node, entity.objectId);
}

// Single-line JSON without whitespace, the form in which every payload built here is sent.
QByteArray Compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The device every entity belongs to, and who made the configs.
QJsonObject DeviceOf(const StationInfo& station, const WindSnapshot& snapshot) {
    // The identifier "ventaro_<node>" groups all entity, part, alert and button configs under one
    // device. Changing it makes them a different device.
    QJsonObject device{
        {QStringLiteral("identifiers"),
         QJsonArray{QStringLiteral("ventaro_") + NodeId(station.stationId)}},
        {QStringLiteral("name"), settings::StationNameOr(station.name, station.stationId)},
        {QStringLiteral("manufacturer"), QStringLiteral("Ventaro")},
        {QStringLiteral("model"), station.model},
        {QStringLiteral("sw_version"), station.swVersion},
    };
    // Blank or whitespace-only firmware leaves hw_version out rather than sending an empty string.
    // Any surrounding spaces are trimmed before sending.
    if (!snapshot.firmware.trimmed().isEmpty())
        device.insert(QStringLiteral("hw_version"), snapshot.firmware.trimmed());
    return device;
}

QJsonObject OriginOf(const StationInfo& station) {
    QJsonObject origin{
        {QStringLiteral("name"), QStringLiteral("Ventaro")},
        {QStringLiteral("sw_version"), station.swVersion},
    };
    // support_url is left out entirely when it is not set.
    if (!station.supportUrl.isEmpty())
        origin.insert(QStringLiteral("support_url"), station.supportUrl);
    return origin;
}

// "<output>_<key>": the part's object id in its config topic and unique id.
QString PartId(const PartStatus& status) {
    // Both halves pass through NodeId, so output "wind net" with key "upload" gives
    // "wind_net_upload".
    return NodeId(status.output) + QLatin1Char('_') + NodeId(status.part.key);
}

QString PartConfigTopic(const QString& prefix, const QString& node, const PartStatus& status) {
    return QStringLiteral("%1/sensor/%2/%3/config").arg(prefix, node, PartId(status));
}

// Keeps the list's order, which becomes the order of an enum entity's "options".
QJsonArray Strings(const QStringList& list) {
    QJsonArray array;
    for (const QString& s : list)
        array.append(s);
    return array;
}

} // namespace

// The factor is 1.0 in both branches, so speeds stay in the snapshot's unit. A unit name FindUnit
// does not know is labelled "m/s".
HaUnit UnitFor(const QString& ventaroUnit) {
    if (const wind::SpeedUnit* unit = wind::FindUnit(ventaroUnit))
        return {QString::fromLatin1(unit->homeAssistant), 1.0};
    return {QStringLiteral("m/s"), 1.0};
}

// Three intervals, but never under 30 seconds, with the interval first held within 1..3600. For
// example: 5 s → 30, 20 s → 60, 0 → 1 → 30, 7200 → 3600 → 10800.
int ExpireAfter(int intervalSeconds) {
    return std::max(30, 3 * std::clamp(intervalSeconds, 1, 3600));
}

QString Prefix(const QString& configured) {
    // Surrounding spaces and every trailing slash are removed, so "homeassistant// " becomes
    // "homeassistant". A value of only slashes or spaces falls back to DiscoveryPrefix.
    QString prefix = configured.trimmed();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    return prefix.isEmpty() ? QLatin1String(DiscoveryPrefix) : prefix;
}

QString PrefixProblem(const QString& prefix) {
    // The checks run in this order and only the first problem found is returned; an empty string
    // means the prefix is usable. MQTT does not allow wildcards in a topic that is published to.
    if (prefix.contains(QLatin1Char('+')) || prefix.contains(QLatin1Char('#')))
        return QStringLiteral("The discovery prefix may not hold + or #.");
    if (prefix.contains(QChar(0)))
        return QStringLiteral("The discovery prefix may not hold a null character.");
    if (prefix.startsWith(QLatin1Char('$')))
        return QStringLiteral("The discovery prefix may not start with $.");
    // The limit counts UTF-8 bytes, not characters, so 150 two-byte letters (300 bytes) fail.
    if (prefix.toUtf8().size() > 200)
        return QStringLiteral("The discovery prefix is too long.");
    return {};
}

QString StatusTopic(const QString& prefix) {
    return prefix + QStringLiteral("/status");
}

QStringList ConnectionWords() {
    // keyCount counts every key, aliases included, and several values can map to the same key
    // word. Words already seen are therefore skipped. The order follows the enum's keys.
    const QMetaEnum states = QMetaEnum::fromType<StationState::Connection>();
    QStringList words;
    for (int i = 0; i < states.keyCount(); ++i) {
        const QString word = StationState::Key(StationState::Connection(states.value(i)));
        if (!words.contains(word))
            words << word;
    }
    return words;
}

QStringList QualityWords() {
    return {QStringLiteral("good"), QStringLiteral("suspect"), QStringLiteral("bad")};
}

QString QualityWord(const wind::QcVerdict& verdict) {
    // Any overall flag other than Suspect or Fail reads as "good", so only three words ever
    // appear, matching QualityWords.
    switch (wind::QcOverall(verdict)) {
    case wind::QcFlag::Suspect:
        return QStringLiteral("suspect");
    case wind::QcFlag::Fail:
        return QStringLiteral("bad");
    default:
        return QStringLiteral("good");
    }
}

// Expects metres per second; StateJson converts the 10-minute mean before calling.
int Beaufort(double ms) {
    return ::Beaufort::Force(ms);
}

bool Calm(double speed) {
    // Written negated so that NaN also counts as calm: 0.04 → calm, 0.05 → not calm, NaN → calm.
    // StateJson passes the speed in the snapshot's own unit, so the threshold is in that unit.
    return !(speed >= 0.05);
}

QString BaseTopic(const QString& configured, const QString& stationId) {
    // A configured topic is used as given after trimming, without NodeId, and keeps any trailing
    // slash, unlike Prefix. Only the fallback "ventaro/<node>" is cleaned.
    const QString trimmed = configured.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    return QStringLiteral("ventaro/") + NodeId(stationId);
}

QString BaseTopicProblem(const QString& topic) {
    // Unlike PrefixProblem, an empty topic is a problem here, since no default replaces it at this
    // point. The remaining checks and the 200-byte limit are the same.
    if (topic.isEmpty())
        return QStringLiteral("The base topic may not be empty.");
    if (topic.contains(QLatin1Char('+')) || topic.contains(QLatin1Char('#')))
        return QStringLiteral("The base topic may not hold + or #.");
    if (topic.contains(QChar(0)))
        return QStringLiteral("The base topic may not hold a null character.");
    if (topic.startsWith(QLatin1Char('$')))
        return QStringLiteral("The base topic may not start with $.");
    if (topic.toUtf8().size() > 200)
        return QStringLiteral("The base topic is too long.");
    return {};
}

QString NodeId(const QString& stationId) {
    // Compiled once and shared by every call.
    static const QRegularExpression kOther(QStringLiteral("[^A-Za-z0-9_-]"));
    QString id = stationId;
    // Each character outside ASCII letters, digits, '_' and '-' becomes one '_', so "Mast 1/North"
    // → "Mast_1_North".
    id.replace(kOther, QStringLiteral("_"));
    // An empty id gives "station". A longer one is cut to its first 64 characters after the
    // replacement, so two ids that differ only past that point share a node.
    return id.isEmpty() ? QStringLiteral("station") : id.left(64);
}

// The program's own availability, which the program's will sets to "offline". Every entity, part,
// alert and button config points here.
QString AvailabilityTopic(const QString& base) {
    return base + QStringLiteral("/availability");
}

QString StateTopic(const QString& base) {
    return base + QStringLiteral("/state");
}

// Every key is written on each call, with JSON null for anything unknown, so the set of keys is
// the same whatever the snapshot holds.
QByteArray StateJson(const WindSnapshot& s) {
    const HaUnit unit = UnitFor(s.unit);
    const double toMps = MetresPerSecond(s.unit);
    QJsonObject o;
    // Each speed gives two keys: "<key>" in the snapshot's unit with one decimal, and "<key>_mps"
    // with two. Both are null without a reading or a value. For example, 10 in a unit of 2 per m/s
    // gives 10.0 and 5.0.
    const auto speed = [&](const char* key, const std::optional<double>& value) {
        const QString name = QLatin1String(key);
        const bool known = s.reading && value.has_value();
        const double v = known ? value.value_or(0.0) : 0.0;
        o.insert(name, known ? QJsonValue(OneDecimal(v * unit.factor)) : QJsonValue());
        o.insert(name + QStringLiteral("_mps"),
                 known ? QJsonValue(TwoDecimals(v * toMps)) : QJsonValue());
    };
    // UTC ISO 8601 time, read by the last-reading timestamp entity; null before the first reading.
    o.insert(QStringLiteral("time"),
             s.reading ? QJsonValue(s.time.toUTC().toString(Qt::ISODate)) : QJsonValue());
    speed("speed", s.speed);
    // max, min and average are known only while s.statistics is set, and are null otherwise.
    const auto statistic = [&s](double value) {
        return s.statistics ? std::optional<double>(value) : std::nullopt;
    };
    speed("max", statistic(s.max));
    speed("min", statistic(s.min));
    speed("average", statistic(s.average));
    speed("mean_2min", s.mean2);
    speed("mean_10min", s.mean10);
    speed("gust", s.gust);
    speed("lull", s.lull);
    // Direction and its compass point are both null when there is no reading and when Calm holds.
    const bool calm = !s.reading || Calm(s.speed);
    o.insert(QStringLiteral("direction"), calm ? QJsonValue() : QJsonValue(s.direction));
    o.insert(QStringLiteral("direction_text"),
             calm ? QJsonValue() : QJsonValue(wind::StandardPoint(s.direction)));
    // units and alarm are sent whether or not there is a reading.
    o.insert(QStringLiteral("units"), unit.name);
    o.insert(QStringLiteral("alarm"), s.alarm);
    // The Beaufort force is defined on the mean wind: the 10-minute mean, unknown until the
    // history has one.
    o.insert(QStringLiteral("beaufort"),
             s.mean10 ? QJsonValue(Beaufort(*s.mean10 * toMps)) : QJsonValue());
    // Always present. The board availability template in Discovery compares it with 'connected'.
    o.insert(QStringLiteral("connection"), s.connection);
    // Quality: words of the newest verdict, counts of the last 10 minutes, shares in percent.
    const auto known = [&s](const QJsonValue& value) { return s.reading ? value : QJsonValue(); };
    o.insert(QStringLiteral("quality"), known(QualityWord(s.qc)));
    o.insert(QStringLiteral("qc_speed"), known(wind::QcFlagName(s.qc.speed)));
    o.insert(QStringLiteral("qc_direction"), known(wind::QcFlagName(s.qc.direction)));
    o.insert(QStringLiteral("qc_reasons"),
             known(QJsonArray::fromStringList(wind::QcReasonNames(s.qc.reasons))));
    o.insert(QStringLiteral("suspect_10min"), known(s.suspect10));
    o.insert(QStringLiteral("failed_10min"), known(s.failed10));
    // A share from 0 to 1 becomes a percent with one decimal, clamped first: 0.98765 → 98.8, 1.2 →
    // 100. A missing or non-finite share becomes null.
    const auto percent = [](std::optional<double> share) {
        return share && std::isfinite(*share)
                   ? QJsonValue(OneDecimal(std::clamp(*share, 0.0, 1.0) * 100))
                   : QJsonValue();
    };
    o.insert(QStringLiteral("good_today"), known(percent(s.goodShareToday)));
    o.insert(QStringLiteral("recovery_24h"), known(percent(s.recovery24h)));
    return Compact(o);
}

QList<MqttMessage> Discovery(const StationInfo& station, const QString& base,
                             const WindSnapshot& snapshot, const DiscoveryOptions& options) {
    // Every entity config uses this node in its topic and the "ventaro_<node>" key in its unique
    // id.
    const QString node = NodeId(station.stationId);
    const QString nodeKey = QStringLiteral("ventaro_") + node;
    const QJsonObject device = DeviceOf(station, snapshot);
    const QJsonObject origin = OriginOf(station);
    // One unit name for every speed entity, taken from the same snapshot unit as the "units" key
    // in StateJson.
    const QString unit = UnitFor(snapshot.unit).name;
    const QString prefix = Prefix(options.prefix);
    const QString online = QStringLiteral("online");
    const QString offline = QStringLiteral("offline");
    // The program's availability (its will says "offline"), and the board's, from the state.
    const QJsonObject program{
        {QStringLiteral("topic"), AvailabilityTopic(base)},
        {QStringLiteral("payload_available"), online},
        {QStringLiteral("payload_not_available"), offline},
    };
    // Reads the state topic itself, so the board's availability needs no topic of its own.
    const QJsonObject board{
        {QStringLiteral("topic"), StateTopic(base)},
        {QStringLiteral("value_template"),
         QStringLiteral("{{ 'online' if value_json.connection == 'connected' else 'offline' }}")},
        {QStringLiteral("payload_available"), online},
        {QStringLiteral("payload_not_available"), offline},
    };

    QList<MqttMessage> messages;
    // unique_id is "ventaro_<node>_<objectId>", so changing an object id or the station id makes
    // Home Assistant see a new entity.
    for (const Entity& e : Entities()) {
        QJsonObject c{
            {QStringLiteral("name"), e.name},
            {QStringLiteral("unique_id"), nodeKey + QLatin1Char('_') + e.objectId},
            {QStringLiteral("state_topic"), StateTopic(base)},
            {QStringLiteral("device"), device},
            {QStringLiteral("origin"), origin},
        };
        // Measurements also expire after ExpireAfter(interval) seconds without a state. That is
        // what makes them unavailable when the program stops without its will being sent.
        if (e.measurement) {
            c.insert(QStringLiteral("availability"), QJsonArray{program, board});
            c.insert(QStringLiteral("availability_mode"), QStringLiteral("all"));
            c.insert(QStringLiteral("expire_after"), ExpireAfter(options.intervalSeconds));
        } else {
            c.insert(QStringLiteral("availability_topic"), AvailabilityTopic(base));
            c.insert(QStringLiteral("payload_available"), online);
            c.insert(QStringLiteral("payload_not_available"), offline);
        }
        // Written only when false; Home Assistant enables an entity when the key is absent.
        if (!e.enabledByDefault)
            c.insert(QStringLiteral("enabled_by_default"), false);
        // The default template; the Alarm case below replaces it.
        const QString value = QStringLiteral("value_json.") + e.field;
        c.insert(QStringLiteral("value_template"), QStringLiteral("{{ %1 }}").arg(value));
        switch (e.kind) {
        case Entity::Speed:
            c.insert(QStringLiteral("device_class"), QStringLiteral("wind_speed"));
            c.insert(QStringLiteral("unit_of_measurement"), unit);
            c.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
            c.insert(QStringLiteral("suggested_display_precision"), 1);
            break;
        case Entity::Direction:
            // A calm reading has direction null, which the template renders as None: unknown.
            c.insert(QStringLiteral("device_class"), QStringLiteral("wind_direction"));
            c.insert(QStringLiteral("unit_of_measurement"), QStringLiteral("°"));
            c.insert(QStringLiteral("state_class"), QStringLiteral("measurement_angle"));
            break;
        // The enum's options are the first 16 entries of wind::StandardPoints, in that order.
        case Entity::Point: {
            QStringList points;
            for (int i = 0; i < 16; ++i)
                points << QLatin1String(wind::StandardPoints()[i]);
            c.insert(QStringLiteral("device_class"), QStringLiteral("enum"));
            c.insert(QStringLiteral("options"), Strings(points));
            c.insert(QStringLiteral("icon"), QStringLiteral("mdi:compass-outline"));
            break;
        }
        case Entity::Number:
            c.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
            c.insert(QStringLiteral("icon"), QStringLiteral("mdi:weather-windy"));
            break;
        // The options come from ConnectionWords, so they follow the Connection enum's keys.
        case Entity::Connection:
            c.insert(QStringLiteral("device_class"), QStringLiteral("enum"));
            c.insert(QStringLiteral("options"), Strings(ConnectionWords()));
            c.insert(QStringLiteral("entity_category"), QStringLiteral("diagnostic"));
            break;
        case Entity::LastReading:
            c.insert(QStringLiteral("device_class"), QStringLiteral("timestamp"));
            c.insert(QStringLiteral("entity_category"), QStringLiteral("diagnostic"));
            break;
        case Entity::Quality:
            c.insert(QStringLiteral("device_class"), QStringLiteral("enum"));
            c.insert(QStringLiteral("options"), Strings(QualityWords()));
            c.insert(QStringLiteral("entity_category"), QStringLiteral("diagnostic"));
            c.insert(QStringLiteral("icon"), QStringLiteral("mdi:check-decagram-outline"));
            break;
        case Entity::Percent:
            c.insert(QStringLiteral("unit_of_measurement"), QStringLiteral("%"));
            c.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
            c.insert(QStringLiteral("suggested_display_precision"), 1);
            c.insert(QStringLiteral("entity_category"), QStringLiteral("diagnostic"));
            c.insert(QStringLiteral("icon"), QStringLiteral("mdi:database-check-outline"));
            break;
        // Replaces the plain template with one that maps the boolean to the ON and OFF a
        // binary_sensor expects by default.
        case Entity::Alarm:
            c.insert(QStringLiteral("device_class"), QStringLiteral("problem"));
            c.insert(QStringLiteral("value_template"),
                     QStringLiteral("{{ 'ON' if %1 else 'OFF' }}").arg(value));
            break;
        }
        // Configs are appended in Entities() order, with the reset button last.
        messages.append({ConfigTopic(prefix, e, node), Compact(c)});
    }
    // Resetting is the station's, alerts or not: with discovery, the button is always there.
    messages.append(ResetButtonDiscovery(station, base, snapshot, options));
    return messages;
}

// Clears the configs Discovery sent by publishing an empty payload on each config topic, the reset
// button's included. Part and alert configs are cleared elsewhere, not here.
QList<MqttMessage> DiscoveryRemoval(const StationInfo& station, const QString& prefix) {
    const QString node = NodeId(station.stationId);
    QList<MqttMessage> messages;
    for (const Entity& e : Entities())
        messages.append({ConfigTopic(Prefix(prefix), e, node), QByteArray()});
    // ResetButtonConfigTopic applies Prefix itself, so the raw prefix is passed in.
    messages.append({ResetButtonConfigTopic(prefix, station.stationId), QByteArray()});
    return messages;
}

QJsonObject DeviceJson(const StationInfo& station, const WindSnapshot& snapshot) {
    return DeviceOf(station, snapshot);
}

QJsonObject OriginJson(const StationInfo& station) {
    return OriginOf(station);
}

// "<base>/<output>/<key>", with both halves passed through NodeId. The part's config uses this
// topic for both its state and its attributes.
QString PartTopic(const QString& base, const PartStatus& status) {
    return QStringLiteral("%1/%2/%3").arg(base, NodeId(status.output), NodeId(status.part.key));
}

QByteArray PartJson(const PartStatus& status) {
    const OutputPart& p = status.part;
    // "text" is the entity's state and is cut to 255 characters; the whole object becomes its
    // attributes. last_success is UTC ISO 8601 or null, and the counts are sent as doubles.
    return Compact(QJsonObject{
        {QStringLiteral("name"), p.name},
        {QStringLiteral("state"), p.word},
        {QStringLiteral("text"), p.state.left(255)},
        {QStringLiteral("ok"), p.ok},
        {QStringLiteral("last_success"),
         p.lastSuccess.isValid() ? QJsonValue(p.lastSuccess.toUTC().toString(Qt::ISODate))
                                 : QJsonValue()},
        {QStringLiteral("successes"), double(p.successes)},
        {QStringLiteral("failures"), double(p.failures)},
    });
}

QList<MqttMessage> PartDiscovery(const StationInfo& station, const QString& base,
                                 const WindSnapshot& snapshot, const QList<PartStatus>& parts,
                                 const DiscoveryOptions& options) {
    const QString node = NodeId(station.stationId);
    const QString prefix = Prefix(options.prefix);
    const QJsonObject device = DeviceOf(station, snapshot);
    const QJsonObject origin = OriginOf(station);
    QList<MqttMessage> messages;
    // A disabled part gets an empty payload on its config topic, which removes its entity; an
    // enabled part gets a full config. Both use the same topic built from PartId.
    for (const PartStatus& status : parts) {
        const QString topic = PartConfigTopic(prefix, node, status);
        if (!status.part.enabled) {
            messages.append({topic, QByteArray()});
            continue;
        }
        // A diagnostic of the program, like the connection: there while the program runs,
        // whatever the board does.
        const QString state = PartTopic(base, status);
        // unique_id is "ventaro_<node>_<output>_<key>", so it stays stable while the output and
        // key names do.
        const QJsonObject c{
            {QStringLiteral("name"), status.part.name + QStringLiteral(" status")},
            {QStringLiteral("unique_id"),
             QStringLiteral("ventaro_") + node + QLatin1Char('_') + PartId(status)},
            {QStringLiteral("state_topic"), state},
            {QStringLiteral("value_template"), QStringLiteral("{{ value_json.text }}")},
            {QStringLiteral("json_attributes_topic"), state},
            {QStringLiteral("entity_category"), QStringLiteral("diagnostic")},
            {QStringLiteral("icon"), QStringLiteral("mdi:cloud-upload-outline")},
            {QStringLiteral("availability_topic"), AvailabilityTopic(base)},
            {QStringLiteral("payload_available"), QStringLiteral("online")},
            {QStringLiteral("payload_not_available"), QStringLiteral("offline")},
            {QStringLiteral("device"), device},
            {QStringLiteral("origin"), origin},
        };
        messages.append({topic, Compact(c)});
    }
    return messages;
}

// Empties the config topic of every part in the list, whether enabled or not. The caller's list
// decides which parts are cleared.
QList<MqttMessage> PartDiscoveryRemoval(const StationInfo& station, const QList<PartStatus>& parts,
                                        const QString& prefix) {
    const QString node = NodeId(station.stationId);
    QList<MqttMessage> messages;
    for (const PartStatus& status : parts)
        messages.append({PartConfigTopic(Prefix(prefix), node, status), QByteArray()});
    return messages;
}

// Rule ids pass through NodeId, so "gale warning" publishes on "<base>/alert/gale_warning".
QString AlertTopic(const QString& base, const QString& ruleId) {
    return base + QStringLiteral("/alert/") + NodeId(ruleId);
}

QString AlertEventTopic(const QString& base) {
    return base + QStringLiteral("/alert/event");
}

QString ResetTopic(const QString& base) {
    return base + QStringLiteral("/reset/set");
}

// The "alert_" start is what RuleIdOfConfigTopic looks for when it maps a config topic back to a
// rule.
QString AlertObjectId(const QString& ruleId) {
    return QStringLiteral("alert_") + NodeId(ruleId);
}

QString AlertConfigTopic(const QString& prefix, const QString& stationId, const QString& ruleId) {
    return QStringLiteral("%1/binary_sensor/%2/%3/config")
        .arg(Prefix(prefix), NodeId(stationId), AlertObjectId(ruleId));
}

// The '+' level matches every binary_sensor object of the node, the "alarm" entity included.
// RuleIdOfConfigTopic sorts out the alert ones.
QString AlertConfigFilter(const QString& prefix, const QString& stationId) {
    return QStringLiteral("%1/binary_sensor/%2/+/config").arg(Prefix(prefix), NodeId(stationId));
}

// "homeassistant/binary_sensor/mast_1/alert_gale/config" → "gale". Fewer than four levels, a last
// level other than "config", or an object not starting with "alert_" all give an empty string. The
// result is the NodeId form of the rule id.
QString RuleIdOfConfigTopic(const QString& topic) {
    const QStringList levels = topic.split(QLatin1Char('/'));
    if (levels.size() < 4 || levels.last() != QLatin1String("config"))
        return {};
    const QString object = levels.at(levels.size() - 2);
    // 6 is the length of "alert_".
    return object.startsWith(QLatin1String("alert_")) ? object.mid(6) : QString();
}

// Unlike AlertConfigFilter, the prefix and the "ventaro_<node>" node level are fixed, and every
// component level matches.
QString LegacyAlertConfigFilter(const QString& stationId) {
    return QStringLiteral("homeassistant/+/ventaro_%1/+/config").arg(NodeId(stationId));
}

// One binary_sensor per rule, following only the program's availability and with no expire_after.
// The same rule id always gives the same unique id and topics.
QList<MqttMessage> AlertDiscovery(const StationInfo& station, const QString& base,
                                  const WindSnapshot& snapshot, const QList<AnnouncedRule>& rules,
                                  const DiscoveryOptions& options) {
    const QString nodeKey = QStringLiteral("ventaro_") + NodeId(station.stationId);
    const QJsonObject device = DeviceOf(station, snapshot);
    const QJsonObject origin = OriginOf(station);
    QList<MqttMessage> messages;
    for (const AnnouncedRule& rule : rules) {
        QJsonObject c{
            {QStringLiteral("name"), QStringLiteral("Alert: ") + rule.title},
            {QStringLiteral("unique_id"), nodeKey + QLatin1Char('_') + AlertObjectId(rule.id)},
            {QStringLiteral("state_topic"), AlertTopic(base, rule.id)},
            {QStringLiteral("payload_on"), QStringLiteral("ON")},
            {QStringLiteral("payload_off"), QStringLiteral("OFF")},
            {QStringLiteral("availability_topic"), AvailabilityTopic(base)},
            {QStringLiteral("payload_available"), QStringLiteral("online")},
            {QStringLiteral("payload_not_available"), QStringLiteral("offline")},
            {QStringLiteral("device"), device},
            {QStringLiteral("origin"), origin},
        };
        // A health rule shows as a "problem"; any other rule gets the windy icon and no device
        // class.
        if (rule.health)
            c.insert(QStringLiteral("device_class"), QStringLiteral("problem"));
        else
            c.insert(QStringLiteral("icon"), QStringLiteral("mdi:weather-windy-variant"));
        messages.append({AlertConfigTopic(options.prefix, station.stationId, rule.id), Compact(c)});
    }
    return messages;
}

// "<prefix>/button/<node>/reset/config", the topic both ResetButtonDiscovery and DiscoveryRemoval
// use.
QString ResetButtonConfigTopic(const QString& prefix, const QString& stationId) {
    return QStringLiteral("%1/button/%2/reset/config").arg(Prefix(prefix), NodeId(stationId));
}

QJsonObject DeviceBlock(const StationInfo& station, const WindSnapshot& snapshot) {
    return DeviceOf(station, snapshot);
}

QJsonObject OriginBlock(const StationInfo& station) {
    return OriginOf(station);
}

// Pressing the button in Home Assistant publishes "PRESS" on ResetTopic(base), that is
// "<base>/reset/set".
MqttMessage ResetButtonDiscovery(const StationInfo& station, const QString& base,
                                 const WindSnapshot& snapshot, const DiscoveryOptions& options) {
    const QJsonObject c{
        {QStringLiteral("name"), QStringLiteral("Reset maximum, minimum and alarm")},
        {QStringLiteral("unique_id"),
         QStringLiteral("ventaro_") + NodeId(station.stationId) + QStringLiteral("_reset")},
        {QStringLiteral("command_topic"), ResetTopic(base)},
        {QStringLiteral("payload_press"), QStringLiteral("PRESS")},
        {QStringLiteral("icon"), QStringLiteral("mdi:restart")},
        {QStringLiteral("availability_topic"), AvailabilityTopic(base)},
        {QStringLiteral("payload_available"), QStringLiteral("online")},
        {QStringLiteral("payload_not_available"), QStringLiteral("offline")},
        {QStringLiteral("device"), DeviceOf(station, snapshot)},
        {QStringLiteral("origin"), OriginOf(station)},
    };
    return {ResetButtonConfigTopic(options.prefix, station.stationId), Compact(c)};
}

// The time is sent as UTC ISO 8601, as in StateJson.
QByteArray AlertEventJson(const AnnouncedAlert& alert) {
    QJsonObject event{{QStringLiteral("rule"), alert.rule},
                      {QStringLiteral("title"), alert.title},
                      {QStringLiteral("text"), alert.text},
                      {QStringLiteral("state"), alert.state},
                      {QStringLiteral("condition"), alert.condition},
                      {QStringLiteral("time"), alert.time.toUTC().toString(Qt::ISODate)}};
    // value and unit are left out together when the value is not finite, so a NaN value sends
    // neither key.
    if (std::isfinite(alert.value)) {
        event.insert(QStringLiteral("value"), OneDecimal(alert.value));
        event.insert(QStringLiteral("unit"), alert.unit);
    }
    return Compact(event);
}

} // namespace MqttPayloads
