// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/MqttAviation.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace MqttAviation {
namespace {

constexpr double KnotsPerMps = 3600.0 / 1852.0;

QJsonValue OneDecimal(std::optional<double> v) {
    return v ? QJsonValue(std::round(*v * 10.0) / 10.0) : QJsonValue();
}

struct Entity {
    QString objectId;
    QString name;
    QString value; // the template's path in the state JSON
    bool speed = false;
    QString attributes; // the template of the attributes, or empty
};

QList<Entity> EntitiesOf(const State& state) {
    QList<Entity> list{
        {QStringLiteral("aviation_metar_wind"), QStringLiteral("METAR wind"),
         QStringLiteral("value_json.metar_wind"), false, QString()},
        {QStringLiteral("aviation_local_wind"), QStringLiteral("Local wind (2 min)"),
         QStringLiteral("value_json.local_wind"), false, QString()},
    };
    for (const Runway& r : state.runways) {
        const QString path = QStringLiteral("value_json.runways['%1']").arg(r.objectId);
        list.append({QStringLiteral("aviation_crosswind_") + r.objectId,
                     QStringLiteral("Crosswind runway ") + r.name,
                     path + QStringLiteral(".crosswind"), true,
                     QStringLiteral("{{ %1 | tojson }}").arg(path)});
    }
    return list;
}

QString ConfigTopic(const QString& prefix, const QString& node, const QString& objectId) {
    return QStringLiteral("%1/sensor/%2/%3/config").arg(prefix, node, objectId);
}

} // namespace

bool State::operator==(const State& o) const {
    if (enabled != o.enabled || metar != o.metar || local != o.local || unit != o.unit ||
        runways.size() != o.runways.size())
        return false;
    for (int i = 0; i < runways.size(); ++i) {
        const Runway& a = runways[i];
        const Runway& b = o.runways[i];
        if (a.name != b.name || a.crosswind != b.crosswind || a.crosswindGust != b.crosswindGust ||
            a.side != b.side || a.favoured != b.favoured || a.limitExceeded != b.limitExceeded)
            return false;
    }
    return true;
}

State FromReport(const AviationReport& report) {
    State s;
    s.enabled = report.enabled;
    if (!s.enabled)
        return s;
    const bool knots = report.unit == wind::GroupUnit::Knots;
    const double perMps = knots ? KnotsPerMps : 1.0;
    s.unit = knots ? QStringLiteral("kn") : QStringLiteral("m/s");
    s.metar = report.metar.text;
    s.local = report.local.text;
    const auto inUnit = [perMps](std::optional<double> mps) {
        return mps ? std::optional<double>(std::round(std::fabs(*mps) * perMps * 10.0) / 10.0)
                   : std::nullopt;
    };
    for (const wind::Runway& runway : report.runways) {
        Runway r;
        r.name = runway.name;
        r.objectId = MqttPayloads::NodeId(runway.name);
        const wind::EndWind* shown = nullptr;
        for (const wind::EndWind& e : report.ends) {
            if (e.runway != runway.name)
                continue;
            if (!shown || e.favoured)
                shown = &e;
            r.limitExceeded = r.limitExceeded || e.limitExceeded;
        }
        if (shown) {
            r.crosswind = inUnit(shown->crosswindMps);
            r.crosswindGust = inUnit(shown->crosswindGustMps);
            r.side = shown->side;
            if (shown->favoured)
                r.favoured = shown->designator;
        }
        s.runways.append(r);
    }
    return s;
}

QString Topic(const QString& base) {
    return base + QStringLiteral("/aviation");
}

QByteArray Json(const State& state) {
    QJsonObject runways;
    for (const Runway& r : state.runways)
        runways.insert(r.objectId,
                       QJsonObject{{QStringLiteral("name"), r.name},
                                   {QStringLiteral("crosswind"), OneDecimal(r.crosswind)},
                                   {QStringLiteral("crosswind_gust"), OneDecimal(r.crosswindGust)},
                                   {QStringLiteral("side"),
                                    r.side.isEmpty() ? QJsonValue() : QJsonValue(r.side)},
                                   {QStringLiteral("favoured_end"),
                                    r.favoured.isEmpty() ? QJsonValue() : QJsonValue(r.favoured)},
                                   {QStringLiteral("limit_exceeded"), r.limitExceeded}});
    return QJsonDocument(QJsonObject{{QStringLiteral("metar_wind"), state.metar},
                                     {QStringLiteral("local_wind"), state.local},
                                     {QStringLiteral("unit"), state.unit},
                                     {QStringLiteral("runways"), runways}})
        .toJson(QJsonDocument::Compact);
}

QList<MqttMessage> Discovery(const StationInfo& station, const QString& base,
                             const WindSnapshot& snapshot, const State& state,
                             const MqttPayloads::DiscoveryOptions& options) {
    QList<MqttMessage> messages;
    if (!state.enabled)
        return messages;
    const QString node = MqttPayloads::NodeId(station.stationId);
    const QString prefix = MqttPayloads::Prefix(options.prefix);
    const QJsonObject device = MqttPayloads::DeviceJson(station, snapshot);
    const QJsonObject origin = MqttPayloads::OriginJson(station);
    for (const Entity& e : EntitiesOf(state)) {
        QJsonObject c{
            {QStringLiteral("name"), e.name},
            {QStringLiteral("unique_id"),
             QStringLiteral("ventaro_") + node + QLatin1Char('_') + e.objectId},
            {QStringLiteral("state_topic"), Topic(base)},
            {QStringLiteral("value_template"), QStringLiteral("{{ %1 }}").arg(e.value)},
            {QStringLiteral("availability_topic"), MqttPayloads::AvailabilityTopic(base)},
            {QStringLiteral("expire_after"), MqttPayloads::ExpireAfter(options.intervalSeconds)},
            {QStringLiteral("device"), device},
            {QStringLiteral("origin"), origin},
        };
        if (e.speed) {
            c.insert(QStringLiteral("device_class"), QStringLiteral("wind_speed"));
            c.insert(QStringLiteral("unit_of_measurement"), state.unit);
            c.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
            c.insert(QStringLiteral("suggested_display_precision"), 0);
            c.insert(QStringLiteral("json_attributes_topic"), Topic(base));
            c.insert(QStringLiteral("json_attributes_template"), e.attributes);
            c.insert(QStringLiteral("icon"), QStringLiteral("mdi:airplane-landing"));
        } else {
            c.insert(QStringLiteral("icon"), QStringLiteral("mdi:windsock"));
        }
        messages.append({ConfigTopic(prefix, node, e.objectId),
                         QJsonDocument(c).toJson(QJsonDocument::Compact)});
    }
    return messages;
}

QStringList ConfigTopics(const StationInfo& station, const State& state, const QString& prefix) {
    QStringList topics;
    const QString node = MqttPayloads::NodeId(station.stationId);
    for (const Entity& e : EntitiesOf(state))
        topics << ConfigTopic(MqttPayloads::Prefix(prefix), node, e.objectId);
    return topics;
}

} // namespace MqttAviation
