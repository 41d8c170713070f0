// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/MqttStatusLog.h"

namespace {
StationMessage Said(const QString& text, StationMessage::Kind kind) {
    return StationMessage{text, kind, QStringLiteral("mqtt")};
}
} // namespace

std::optional<StationMessage> MqttStatusLog::Next(MqttClient::State state, const QString& text) {
    switch (state) {
    case MqttClient::State::Connected: {
        const bool again = pWasConnected;
        const bool recovered = !pToldProblem.isEmpty();
        pUp = true;
        pWasConnected = true;
        pToldProblem.clear();
        if (again)
            return Said(QStringLiteral("MQTT: connected to %1 again.").arg(pWhere),
                        StationMessage::Kind::Recovery);
        return Said(QStringLiteral("MQTT: connected to %1.").arg(pWhere),
                    recovered ? StationMessage::Kind::Recovery : StationMessage::Kind::Information);
    }
    case MqttClient::State::Waiting:
        if (pUp) {
            pUp = false;
            pToldProblem = text;
            return Said(
                QStringLiteral("MQTT: the connection to %1 was lost; reconnecting.").arg(pWhere),
                StationMessage::Kind::Warning);
        }
        if (text == pToldProblem)
            return std::nullopt;
        pToldProblem = text;
        return Said(
            QStringLiteral("MQTT: cannot connect to %1: %2; trying again.").arg(pWhere, text),
            StationMessage::Kind::Error);
    case MqttClient::State::Stopped:
        pUp = false;
        pToldProblem.clear();
        return std::nullopt;
    case MqttClient::State::Connecting:
        break;
    }
    return std::nullopt;
}
