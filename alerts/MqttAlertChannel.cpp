// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts/MqttAlertChannel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

QByteArray Json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

MqttAlertChannel::MqttAlertChannel(const Settings& settings, QObject* parent)
    : AlertChannel(parent), pSettings(settings) {
    connect(&pClient, &MqttClient::connected, this, &MqttAlertChannel::PublishAll);
    connect(&pClient, &MqttClient::messageReceived, this,
            [this](const QString& topic, const QByteArray& payload) {
                if (topic == ResetTopic() && payload.trimmed() == "PRESS")
                    emit resetPressed();
            });
    pClient.Subscribe(ResetTopic(), 1);
    pClient.Subscribe(QStringLiteral("homeassistant/status"), 1);
    connect(&pClient, &MqttClient::messageReceived, this,
            [this](const QString& topic, const QByteArray& payload) {
                if (topic == QLatin1String("homeassistant/status") && payload == "online")
                    PublishAll();
            });
    pClient.Start(pSettings.connection);
}

void MqttAlertChannel::Stop() {
    pClient.Stop();
}

void MqttAlertChannel::SetRules(const QList<QPair<RuleEntity, bool>>& rules) {
    pRules = rules;
    PublishAll();
}

void MqttAlertChannel::PublishAll() {
    if (pClient.CurrentState() != MqttClient::State::Connected)
        return;
    const QString nodeKey = QStringLiteral("ventaro_") + pSettings.stationId;
    const QJsonObject device{{QStringLiteral("identifiers"), QJsonArray{nodeKey}}};
    const QString availability = pSettings.base + QStringLiteral("/availability");
    QStringList announced;
    const auto config = [&](const QString& component, const QString& object, QJsonObject c) {
        c.insert(QStringLiteral("unique_id"), nodeKey + QLatin1Char('_') + object);
        c.insert(QStringLiteral("device"), device);
        c.insert(QStringLiteral("availability_topic"), availability);
        const QString topic =
            QStringLiteral("homeassistant/%1/%2/%3/config").arg(component, nodeKey, object);
        announced << topic;
        if (pSettings.discovery)
            pClient.Publish(topic, Json(c), 1, true);
    };
    for (const auto& [rule, on] : pRules) {
        QJsonObject c{{QStringLiteral("name"), QStringLiteral("Alert: ") + rule.title},
                      {QStringLiteral("state_topic"), RuleTopic(rule.key)},
                      {QStringLiteral("payload_on"), QStringLiteral("ON")},
                      {QStringLiteral("payload_off"), QStringLiteral("OFF")}};
        if (rule.health)
            c.insert(QStringLiteral("device_class"), QStringLiteral("problem"));
        else
            c.insert(QStringLiteral("icon"), QStringLiteral("mdi:weather-windy-variant"));
        config(QStringLiteral("binary_sensor"), QStringLiteral("alert_") + rule.key, c);
        pClient.Publish(RuleTopic(rule.key), on ? "ON" : "OFF", 1, true);
    }
    config(QStringLiteral("button"), QStringLiteral("reset"),
           QJsonObject{{QStringLiteral("name"), QStringLiteral("Reset maximum and alarm")},
                       {QStringLiteral("command_topic"), ResetTopic()},
                       {QStringLiteral("payload_press"), QStringLiteral("PRESS")},
                       {QStringLiteral("icon"), QStringLiteral("mdi:restart")}});
    // Rules that were deleted leave Home Assistant too.
    for (const QString& old : std::as_const(pAnnounced))
        if (!announced.contains(old) || !pSettings.discovery)
            pClient.Publish(old, QByteArray(), 1, true);
    pAnnounced = pSettings.discovery ? announced : QStringList();
}

void MqttAlertChannel::Send(const AlertMessage& message) {
    for (auto& [rule, on] : pRules)
        if (rule.key == message.rule)
            on = message.state == QLatin1String("raised");
    QJsonObject event{{QStringLiteral("rule"), message.rule},
                      {QStringLiteral("title"), message.title},
                      {QStringLiteral("text"), message.text},
                      {QStringLiteral("state"), message.state},
                      {QStringLiteral("condition"), message.condition},
                      {QStringLiteral("time"), message.time.toUTC().toString(Qt::ISODate)}};
    if (!std::isnan(message.value)) {
        event.insert(QStringLiteral("value"), std::round(message.value * 10) / 10);
        event.insert(QStringLiteral("unit"), message.unit);
    }
    if (pClient.CurrentState() != MqttClient::State::Connected) {
        emit finished(
            false,
            QStringLiteral("not sent: the broker is not connected (%1)").arg(pClient.StateText()));
        return;
    }
    if (!message.rule.isEmpty())
        pClient.Publish(RuleTopic(message.rule),
                        message.state == QLatin1String("raised") ? "ON" : "OFF", 1, true);
    const bool ok = pClient.Publish(EventTopic(), Json(event), 1, false);
    emit finished(ok, ok ? QStringLiteral("published") : QStringLiteral("not sent"));
}
