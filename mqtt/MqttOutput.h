// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "mqtt/MqttPayloads.h"
#include "output/StationOutput.h"

#include <QString>
#include <QTimer>

#include <memory>

class MinuteOutbox;
class MqttPublisher;

// Publishing the station's readings to an MQTT broker, while the settings turn it on: the one
// connection to the broker. It pulls the last reading from the station when a publish is due,
// so a reading costs a call; an alarm, a connection change or a reset goes out at once. The
// device is there from the start, board or not. The parts of the other outputs (the networks
// of the uploads) are read from the station's health once a second and published when they
// change; the alerts' rules and alerts come through the station and are published here.
class MqttOutput : public StationOutput {
    Q_OBJECT
public:
    explicit MqttOutput(StationView& station, QObject* parent = nullptr);
    ~MqttOutput() override;

    QString OutputName() const override { return QStringLiteral("mqtt"); }
    // Starts, restarts or stops publishing to match the settings; settings that did not change
    // leave a running connection alone. A disabled or incomplete setting stops it.
    void ApplySettings() override;
    void TakeReading(const StationReading& reading) override;
    void ConnectionChanged(StationState::Connection state) override;
    void AlarmChanged(bool latched) override;
    void StatisticsReset() override;
    void AlertRulesChanged() override;
    bool TakeAlert(const AnnouncedAlert& alert, QString* words) override;
    void WorkChanged() override;
    // "offline" on the availability topic, then disconnected.
    void Stop() override;
    OutputHealth Health() const override;

    // The running publisher, or nullptr: for its connection state.
    MqttPublisher* Publisher() const { return pMqtt.get(); }
    // The minute rows' outbox while it runs, or nullptr.
    MinuteOutbox* Minutes() const { return pMinutes.get(); }

private:
    // Tells the publisher of a reading or a change.
    void Arrived(bool alarm, StationState::Connection state);
    // What the publisher publishes, from the station's last reading and state.
    WindSnapshot Snapshot();
    // Hands the parts of every output, as the station's health tells them, to the publisher.
    void PublishParts();
    // The minute rows to the broker while "MqttMinutes:" is on and the history records.
    void ApplyMinutes();

    std::unique_ptr<MqttPublisher> pMqtt;
    std::unique_ptr<MinuteOutbox> pMinutes; // after pMqtt: it uses the publisher's client
    QTimer pPartsTimer;
    QString pSettingsKey; // the settings it runs with, to tell a change
    QString pProblem;     // why settings that are turned on cannot publish
    // The board's firmware as last known: kept across a loss of the board, so the configs
    // that carry it are not sent again at every loss and return.
    QString pFirmware;
    bool pResetShown = false; // the statistics were reset and no reading came since
};
