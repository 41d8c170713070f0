#include "mqtt/MqttStatusLog.h"

namespace {
StationMessage Said(const QString& text, StationMessage::Kind kind) {
    return StationMessage{text, kind, QStringLiteral("mqtt")};
}
} // namespace

std::optional<StationMessage> MqttStatusLog::Next(MqttClient::State state, const QString& text) {
    switch (state) {
    case MqttClient::State::Connected: {
        const bool again = m_wasConnected;
        const bool recovered = !m_toldProblem.isEmpty();
        m_up = true;
        m_wasConnected = true;
        m_toldProblem.clear();
        if (again)
            return Said(QStringLiteral("MQTT: connected to %1 again.").arg(m_where),
                        StationMessage::Kind::Recovery);
        return Said(QStringLiteral("MQTT: connected to %1.").arg(m_where),
                    recovered ? StationMessage::Kind::Recovery : StationMessage::Kind::Information);
    }
    case MqttClient::State::Waiting:
        if (m_up) {
            m_up = false;
            m_toldProblem = text;
            return Said(
                QStringLiteral("MQTT: the connection to %1 was lost; reconnecting.").arg(m_where),
                StationMessage::Kind::Warning);
        }
        if (text == m_toldProblem)
            return std::nullopt;
        m_toldProblem = text;
        return Said(
            QStringLiteral("MQTT: cannot connect to %1: %2; trying again.").arg(m_where, text),
            StationMessage::Kind::Error);
    case MqttClient::State::Stopped:
        m_up = false;
        m_toldProblem.clear();
        return std::nullopt;
    case MqttClient::State::Connecting:
        break;
    }
    return std::nullopt;
}
