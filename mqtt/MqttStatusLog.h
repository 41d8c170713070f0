// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "mqtt/MqttClient.h"
#include "output/StationMessage.h"

#include <QString>

#include <optional>

// Turns the client's changes of state into sentences for the journal and the window: one when
// the broker is first reached, when it refuses or cannot be reached (once per reason, not at
// every retry), when the connection is lost, and when it is back.
class MqttStatusLog {
public:
    // `where`: the broker as the sentences name it ("broker.local:1883").
    explicit MqttStatusLog(const QString& where = QString()) : pWhere(where) {}

    // The sentence for the client entering `state` with `text` (MqttClient::stateText()), or
    // nothing when this change is not worth a line.
    std::optional<StationMessage> Next(MqttClient::State state, const QString& text);

private:
    QString pWhere;
    bool pWasConnected = false; // a session was up at some time
    bool pUp = false;           // a session is up now
    QString pToldProblem;       // the failure said last since the last session
};
