// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "alerts/AlertChannel.h"
#include "alerts/AlertRule.h"
#include "mqtt/MqttClient.h"

#include <QHash>
#include <QList>
#include <QPair>

// Alerts over MQTT beside the station's own publisher, on a connection of their own (same
// broker and base topic, its own client id, no will): each rule is a Home Assistant
// `binary_sensor` (retained "ON"/"OFF" on <base>/alert/<rule>), every alert and all clear an
// event on <base>/alert/event, and a `button` whose press (<base>/reset/set) asks the station
// for the described reset.
class MqttAlertChannel : public AlertChannel {
    Q_OBJECT
public:
    struct Settings {
        MqttConfig connection;
        QString base;      // "ventaro/<station id>"
        QString stationId; // for unique ids and the device
        bool discovery = true;
        QString swVersion;
    };
    struct RuleEntity {
        QString key;   // the rule's key in topics ("gust-over-25-kn")
        QString title; // the entity's name
        bool health = false;
    };

    explicit MqttAlertChannel(const Settings& settings, QObject* parent = nullptr);
    alerts::Channel Kind() const override { return alerts::Mqtt; }
    void Send(const AlertMessage& message) override;
    // The rules (entities) and whether each is on now; sent at once and after each reconnect.
    void SetRules(const QList<QPair<RuleEntity, bool>>& rules);
    const MqttClient& Client() const { return pClient; }
    QString ResetTopic() const { return pSettings.base + QStringLiteral("/reset/set"); }
    QString EventTopic() const { return pSettings.base + QStringLiteral("/alert/event"); }
    QString RuleTopic(const QString& key) const {
        return pSettings.base + QStringLiteral("/alert/") + key;
    }
    void Stop();

signals:
    // Home Assistant's button was pressed.
    void resetPressed();

private:
    void PublishAll();

    Settings pSettings;
    MqttClient pClient;
    QList<QPair<RuleEntity, bool>> pRules;
    QStringList pAnnounced; // discovery topics sent, to remove those of deleted rules
};
