// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "alerts/AlertChannel.h"

class StationView;

// Alerts for home automation (the "MQTT" channel): each alert is handed to the station, whose
// outputs publish it on connections they own (the MQTT output: the rule's binary sensor and an
// event). The answer comes at once: "published", or why not.
class StationChannel : public AlertChannel {
    Q_OBJECT
public:
    explicit StationChannel(StationView& station, QObject* parent = nullptr);
    alerts::Channel Kind() const override { return alerts::Mqtt; }
    void Send(const AlertMessage& message) override;

private:
    StationView& pStation;
};
