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
    explicit MqttStatusLog(const QString& where = QString()) : m_where(where) {}

    // The sentence for the client entering `state` with `text` (MqttClient::stateText()), or
    // nothing when this change is not worth a line.
    std::optional<StationMessage> Next(MqttClient::State state, const QString& text);

private:
    QString m_where;
    bool m_wasConnected = false; // a session was up at some time
    bool m_up = false;           // a session is up now
    QString m_toldProblem;       // the failure said last since the last session
};
