// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/MqttWork.h"

#include "wind/WindUnits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace MqttWork {

namespace {

QJsonValue Rounded(const std::optional<double>& v) {
    if (!v || !std::isfinite(*v))
        return QJsonValue();
    return std::round(*v * 10.0) / 10.0;
}

QString ConfigTopic(const QString& prefix, const char* component, const QString& node,
                    const QString& objectId) {
    return QStringLiteral("%1/%2/%3/%4/config")
        .arg(prefix, QLatin1String(component), node, objectId);
}

// The entities every station with go/no-go has, whatever its profiles: (component, object id).
const QList<QPair<const char*, QString>>& FixedEntities() {
    static const QList<QPair<const char*, QString>> list = {
        {"sensor", QStringLiteral("job")},        {"button", QStringLiteral("job_stop")},
        {"sensor", QStringLiteral("trend_mean")}, {"sensor", QStringLiteral("trend_direction")},
        {"sensor", QStringLiteral("trend")},
    };
    return list;
}

} // namespace

QString WorkTopic(const QString& base) {
    return base + QStringLiteral("/work");
}

QString JobStopTopic(const QString& base) {
    return base + QStringLiteral("/job/stop/set");
}

QString JobStartTopic(const QString& base, const QString& profileKey) {
    return base + QStringLiteral("/job/start/") + profileKey + QStringLiteral("/set");
}

QString JobStartFilter(const QString& base) {
    return base + QStringLiteral("/job/start/+/set");
}

QString ProfileKeyOfStartTopic(const QString& base, const QString& topic) {
    const QString head = base + QStringLiteral("/job/start/");
    if (!topic.startsWith(head) || !topic.endsWith(QLatin1String("/set")))
        return QString();
    const QString key = topic.mid(head.size(), topic.size() - head.size() - 4);
    return key.contains(QLatin1Char('/')) ? QString() : key;
}

QStringList ProfileKeys(const WorkAnnouncement& work) {
    QStringList keys;
    QSet<QString> taken;
    for (const AnnouncedProfile& p : work.profiles) {
        QString key;
        for (const QChar c : p.name.toLower())
            key += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QLatin1Char('_');
        while (key.contains(QLatin1String("__")))
            key.replace(QLatin1String("__"), QLatin1String("_"));
        if (key.startsWith(QLatin1Char('_')))
            key.remove(0, 1);
        if (key.endsWith(QLatin1Char('_')))
            key.chop(1);
        if (key.isEmpty())
            key = QStringLiteral("profile");
        QString unique = key;
        for (int n = 2; taken.contains(unique); ++n)
            unique = key + QLatin1Char('_') + QString::number(n);
        taken.insert(unique);
        keys << unique;
    }
    return keys;
}

QByteArray WorkJson(const WorkAnnouncement& work, const QString& unit) {
    const wind::SpeedUnit* u = wind::FindUnit(unit);
    const wind::SpeedUnit& speed = u ? *u : wind::MetresPerSecond();
    const auto inUnit = [&](const std::optional<double>& mps) {
        return mps ? std::optional<double>(wind::FromMps(*mps, speed)) : std::nullopt;
    };
    QJsonObject profiles;
    const QStringList keys = ProfileKeys(work);
    for (int i = 0; i < work.profiles.size(); ++i) {
        const AnnouncedProfile& p = work.profiles[i];
        profiles.insert(keys[i],
                        QJsonObject{{"name", p.name},
                                    {"state", p.level},
                                    {"reason", p.reason.left(255)},
                                    {"since", p.since},
                                    {"clear_at", p.clearAt ? QJsonValue(*p.clearAt) : QJsonValue()},
                                    {"mean", Rounded(p.mean)},
                                    {"gust", Rounded(p.gust)},
                                    {"unit", p.unitLabel}});
    }
    const wind::WindTrend& t = work.trend;
    const QJsonObject trend{
        {"window_minutes", t.windowMinutes},
        {"unit", QString::fromUtf8(speed.homeAssistant) + QStringLiteral("/h")},
        {"mean_trend", Rounded(inUnit(t.meanTrend))},
        {"mean_change", Rounded(inUnit(t.meanChange))},
        {"direction", Rounded(t.direction)},
        {"direction_trend", Rounded(t.directionTrend)},
        {"direction_shift", Rounded(t.directionShift)},
        {"spread", Rounded(t.spread)},
        {"oscillating", t.oscillating},
        {"period_minutes", Rounded(t.periodMinutes)},
        {"amplitude", Rounded(t.amplitude)},
        {"persistent", t.persistent},
        {"words", work.trendWords.isEmpty() ? QStringLiteral("too little wind data")
                                            : work.trendWords.join(QStringLiteral(", "))},
    };
    QJsonObject job{
        {"running", work.job.running},
        {"name", work.job.running ? QJsonValue(work.job.name) : QJsonValue()},
        {"operator", work.job.running ? QJsonValue(work.job.operatorName) : QJsonValue()},
        {"profile", work.job.running ? QJsonValue(work.job.profile) : QJsonValue()},
        {"started", work.job.running ? QJsonValue(work.job.started) : QJsonValue()},
        {"record", work.job.running ? QJsonValue(work.job.id) : QJsonValue()}};
    return QJsonDocument(QJsonObject{{"profiles", profiles}, {"job", job}, {"trend", trend}})
        .toJson(QJsonDocument::Compact);
}

QList<MqttMessage> WorkDiscovery(const StationInfo& station, const QString& base,
                                 const WindSnapshot& snapshot, const WorkAnnouncement& work,
                                 const MqttPayloads::DiscoveryOptions& options) {
    const QString node = MqttPayloads::NodeId(station.stationId);
    const QString prefix = MqttPayloads::Prefix(options.prefix);
    const QString uniqueHead = QStringLiteral("ventaro_") + node + QLatin1Char('_');
    const QJsonObject common{
        {"availability_topic", MqttPayloads::AvailabilityTopic(base)},
        {"payload_available", "online"},
        {"payload_not_available", "offline"},
        {"device", MqttPayloads::DeviceBlock(station, snapshot)},
        {"origin", MqttPayloads::OriginBlock(station)},
    };
    const auto config = [&](const char* component, const QString& objectId, QJsonObject c) {
        for (auto it = common.begin(); it != common.end(); ++it)
            c.insert(it.key(), it.value());
        c.insert("unique_id", uniqueHead + objectId);
        return MqttMessage{ConfigTopic(prefix, component, node, objectId),
                           QJsonDocument(c).toJson(QJsonDocument::Compact)};
    };
    const QString workTopic = WorkTopic(base);
    const wind::SpeedUnit* u = wind::FindUnit(snapshot.unit);
    const QString perHour =
        QString::fromUtf8(u ? u->homeAssistant : wind::MetresPerSecond().homeAssistant) +
        QStringLiteral("/h");
    QList<MqttMessage> out;
    const QStringList keys = ProfileKeys(work);
    for (int i = 0; i < work.profiles.size(); ++i) {
        const QString& key = keys[i];
        const QString name = work.profiles[i].name;
        out << config(
            "sensor", QStringLiteral("profile_") + key,
            {{"name", QStringLiteral("Go/no-go %1").arg(name)},
             {"state_topic", workTopic},
             {"value_template", QStringLiteral("{{ value_json.profiles['%1'].state }}").arg(key)},
             {"json_attributes_topic", workTopic},
             {"json_attributes_template",
              QStringLiteral("{{ value_json.profiles['%1'] | tojson }}").arg(key)},
             {"device_class", "enum"},
             {"options", QJsonArray{"GO", "CAUTION", "STOP"}},
             {"icon", "mdi:traffic-light"}});
        out << config("button", QStringLiteral("job_start_") + key,
                      {{"name", QStringLiteral("Start job: %1").arg(name)},
                       {"command_topic", JobStartTopic(base, key)},
                       {"payload_press", "PRESS"},
                       {"icon", "mdi:play"}});
    }
    out << config(
        "sensor", QStringLiteral("job"),
        {{"name", "Job"},
         {"state_topic", workTopic},
         {"value_template", "{{ value_json.job.name if value_json.job.running else 'none' }}"},
         {"json_attributes_topic", workTopic},
         {"json_attributes_template", "{{ value_json.job | tojson }}"},
         {"icon", "mdi:clipboard-text-clock"}});
    out << config("button", QStringLiteral("job_stop"),
                  {{"name", "Stop job"},
                   {"command_topic", JobStopTopic(base)},
                   {"payload_press", "PRESS"},
                   {"icon", "mdi:stop"}});
    out << config("sensor", QStringLiteral("trend_mean"),
                  {{"name", "Mean wind trend"},
                   {"state_topic", workTopic},
                   {"value_template", "{{ value_json.trend.mean_trend }}"},
                   {"unit_of_measurement", perHour},
                   {"state_class", "measurement"},
                   {"icon", "mdi:trending-up"}});
    out << config("sensor", QStringLiteral("trend_direction"),
                  {{"name", "Wind direction trend"},
                   {"state_topic", workTopic},
                   {"value_template", "{{ value_json.trend.direction_trend }}"},
                   {"unit_of_measurement", "°/h"},
                   {"state_class", "measurement"},
                   {"icon", "mdi:rotate-right"}});
    out << config("sensor", QStringLiteral("trend"),
                  {{"name", "Wind trend"},
                   {"state_topic", workTopic},
                   {"value_template", "{{ value_json.trend.words }}"},
                   {"json_attributes_topic", workTopic},
                   {"json_attributes_template", "{{ value_json.trend | tojson }}"},
                   {"icon", "mdi:chart-line"}});
    return out;
}

QList<MqttMessage> WorkDiscoveryRemoval(const StationInfo& station, const QString& prefix,
                                        const QStringList& gone, bool all) {
    const QString node = MqttPayloads::NodeId(station.stationId);
    const QString p = MqttPayloads::Prefix(prefix);
    QList<MqttMessage> out;
    for (const QString& key : gone) {
        out << MqttMessage{ConfigTopic(p, "sensor", node, QStringLiteral("profile_") + key), {}};
        out << MqttMessage{ConfigTopic(p, "button", node, QStringLiteral("job_start_") + key), {}};
    }
    if (all)
        for (const auto& [component, id] : FixedEntities())
            out << MqttMessage{ConfigTopic(p, component, node, id), {}};
    return out;
}

} // namespace MqttWork
