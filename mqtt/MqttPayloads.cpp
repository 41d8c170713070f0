#include "mqtt/MqttPayloads.h"

#include "wind/Beaufort.h"
#include "wind/WindUnits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace MqttPayloads {
namespace {

// Metres per second in one unit of each of Ventaro's units.
double MetresPerSecond(const QString& ventaroUnit) {
    return 1.0 / wind::UnitsPerMps(ventaroUnit);
}

// Speeds as the display shows them, with one decimal.
double OneDecimal(double value) {
    if (!std::isfinite(value))
        return 0;
    return std::round(value * 10) / 10;
}

// One entity of the device. `field` is the key of the state JSON it reads.
struct Entity {
    QString component; // "sensor" or "binary_sensor"
    QString objectId;
    QString name;
    QString field;
    enum Kind { Speed, Direction, Text, Number, Alarm, Diagnostic } kind;
};

QList<Entity> Entities(bool withHistory) {
    const QString sensor = QStringLiteral("sensor");
    QList<Entity> list = {
        {sensor, "speed", "Wind speed", "speed", Entity::Speed},
        {sensor, "max", "Wind speed maximum", "max", Entity::Speed},
        {sensor, "min", "Wind speed minimum", "min", Entity::Speed},
        {sensor, "average", "Wind speed average", "average", Entity::Speed},
    };
    if (withHistory)
        list += QList<Entity>{
            {sensor, "mean_2min", "Wind speed 2-minute mean", "mean_2min", Entity::Speed},
            {sensor, "mean_10min", "Wind speed 10-minute mean", "mean_10min", Entity::Speed},
            {sensor, "gust", "Wind gust", "gust", Entity::Speed},
            {sensor, "lull", "Wind lull", "lull", Entity::Speed},
        };
    list += QList<Entity>{
        {sensor, "direction", "Wind direction", "direction", Entity::Direction},
        {sensor, "direction_text", "Wind direction point", "direction_text", Entity::Text},
        {sensor, "beaufort", "Beaufort force", "beaufort", Entity::Number},
        {sensor, "connection", "Instrument connection", "connection", Entity::Diagnostic},
        {QStringLiteral("binary_sensor"), "alarm", "Wind alarm", "alarm", Entity::Alarm},
    };
    return list;
}

QString ConfigTopic(const Entity& entity, const QString& node) {
    return QStringLiteral("%1/%2/%3/%4/config")
        .arg(QLatin1String(DiscoveryPrefix), entity.component, node, entity.objectId);
}

QByteArray Compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

HaUnit UnitFor(const QString& ventaroUnit) {
    if (const wind::SpeedUnit* unit = wind::FindUnit(ventaroUnit))
        return {QString::fromLatin1(unit->homeAssistant), 1.0};
    return {QStringLiteral("m/s"), 1.0};
}

int Beaufort(double ms) {
    return ::Beaufort::Force(ms);
}

bool Calm(double speed) {
    return !(speed >= 0.05);
}

QString BaseTopic(const QString& configured, const QString& stationId) {
    const QString trimmed = configured.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    return QStringLiteral("ventaro/") + NodeId(stationId);
}

QString BaseTopicProblem(const QString& topic) {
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
    static const QRegularExpression kOther(QStringLiteral("[^A-Za-z0-9_-]"));
    QString id = stationId;
    id.replace(kOther, QStringLiteral("_"));
    return id.isEmpty() ? QStringLiteral("station") : id.left(64);
}

QString AvailabilityTopic(const QString& base) {
    return base + QStringLiteral("/availability");
}

QString StateTopic(const QString& base) {
    return base + QStringLiteral("/state");
}

QByteArray StateJson(const WindSnapshot& s) {
    const HaUnit unit = UnitFor(s.unit);
    const auto speed = [&](double value) { return OneDecimal(value * unit.factor); };
    QJsonObject o;
    o.insert(QStringLiteral("time"), s.time.toUTC().toString(Qt::ISODate));
    o.insert(QStringLiteral("speed"), speed(s.speed));
    o.insert(QStringLiteral("max"), speed(s.max));
    o.insert(QStringLiteral("min"), speed(s.min));
    o.insert(QStringLiteral("average"), speed(s.average));
    if (s.mean2)
        o.insert(QStringLiteral("mean_2min"), speed(*s.mean2));
    if (s.mean10)
        o.insert(QStringLiteral("mean_10min"), speed(*s.mean10));
    if (s.gust)
        o.insert(QStringLiteral("gust"), speed(*s.gust));
    if (s.lull)
        o.insert(QStringLiteral("lull"), speed(*s.lull));
    const bool calm = Calm(s.speed);
    o.insert(QStringLiteral("direction"), calm ? QJsonValue() : QJsonValue(s.direction));
    o.insert(QStringLiteral("direction_text"), calm ? QJsonValue() : QJsonValue(s.directionText));
    o.insert(QStringLiteral("units"), unit.name);
    o.insert(QStringLiteral("alarm"), s.alarm);
    o.insert(QStringLiteral("beaufort"), Beaufort(s.speed * MetresPerSecond(s.unit)));
    o.insert(QStringLiteral("connection"), s.connection);
    return Compact(o);
}

QList<MqttMessage> Discovery(const StationInfo& station, const QString& base,
                             const WindSnapshot& snapshot) {
    const QString node = NodeId(station.stationId);
    const QString nodeKey = QStringLiteral("ventaro_") + node;
    QJsonObject device{
        {QStringLiteral("identifiers"), QJsonArray{nodeKey}},
        {QStringLiteral("name"), QStringLiteral("Ventaro ") + station.stationId},
        {QStringLiteral("manufacturer"), QStringLiteral("Ventaro")},
        {QStringLiteral("model"), station.model},
        {QStringLiteral("sw_version"), station.swVersion},
    };
    QJsonObject origin{
        {QStringLiteral("name"), QStringLiteral("Ventaro")},
        {QStringLiteral("sw_version"), station.swVersion},
    };
    if (!station.supportUrl.isEmpty())
        origin.insert(QStringLiteral("support_url"), station.supportUrl);
    const QString unit = UnitFor(snapshot.unit).name;
    const bool withHistory = snapshot.mean2 || snapshot.mean10 || snapshot.gust || snapshot.lull;

    QList<MqttMessage> messages;
    for (const Entity& e : Entities(withHistory)) {
        QJsonObject c{
            {QStringLiteral("name"), e.name},
            {QStringLiteral("unique_id"), nodeKey + QLatin1Char('_') + e.objectId},
            {QStringLiteral("state_topic"), StateTopic(base)},
            {QStringLiteral("availability_topic"), AvailabilityTopic(base)},
            {QStringLiteral("payload_available"), QStringLiteral("online")},
            {QStringLiteral("payload_not_available"), QStringLiteral("offline")},
            {QStringLiteral("device"), device},
            {QStringLiteral("origin"), origin},
        };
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
        case Entity::Text:
            c.insert(QStringLiteral("icon"), QStringLiteral("mdi:compass-outline"));
            break;
        case Entity::Number:
            c.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
            c.insert(QStringLiteral("icon"), QStringLiteral("mdi:weather-windy"));
            break;
        case Entity::Diagnostic:
            c.insert(QStringLiteral("entity_category"), QStringLiteral("diagnostic"));
            break;
        case Entity::Alarm:
            c.insert(QStringLiteral("device_class"), QStringLiteral("problem"));
            c.insert(QStringLiteral("value_template"),
                     QStringLiteral("{{ 'ON' if %1 else 'OFF' }}").arg(value));
            break;
        }
        messages.append({ConfigTopic(e, node), Compact(c)});
    }
    return messages;
}

QList<MqttMessage> DiscoveryRemoval(const StationInfo& station) {
    const QString node = NodeId(station.stationId);
    QList<MqttMessage> messages;
    for (const Entity& e : Entities(true))
        messages.append({ConfigTopic(e, node), QByteArray()});
    return messages;
}

} // namespace MqttPayloads
