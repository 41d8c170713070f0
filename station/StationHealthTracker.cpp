// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/StationHealthTracker.h"

#include "mqtt/MqttOutput.h"
#include "mqtt/MqttPublisher.h"
#include "mqtt/MqttSettings.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"

#include <algorithm>

StationHealthTracker::StationHealthTracker(WindStation* station, QObject* parent)
    : QObject(parent), pStation(station) {
    pHealth.connection = station->ConnectionHeading();
    // "following <name>" while another station's stream brings the readings.
    connect(station, &WindStation::connectionChanged, this,
            [this](WindStation::Connection, const QString&) {
                if (pStation)
                    pHealth.connection = pStation->ConnectionHeading();
            });
    connect(station, &WindStation::readingTaken, this, [this](const StationReading& reading) {
        pHealth.lastLine = reading.time;
        const qint64 second = reading.time.toSecsSinceEpoch();
        ++At(second).accepted;
        SampleRejected(second);
    });
    connect(station, &WindStation::logLineWritten, this,
            [this] { pHealth.lastLogWrite = platform::clock().Now(); });
    connect(station, &WindStation::postFinished, this, [this](int code) {
        const QString when = platform::clock().Now().toString(QStringLiteral("HH:mm:ss"));
        pHealth.lastPost = code == 0 ? tr("OK at %1").arg(when)
                                     : tr("failed at %1 (error %2)").arg(when).arg(code);
    });
}

QString StationHealthTracker::ConnectionText(WindStation::Connection state) {
    return StationState::Heading(state);
}

StationHealthTracker::Slot& StationHealthTracker::At(qint64 second) {
    Slot& slot = pPerSecond[static_cast<size_t>(((second % 60) + 60) % 60)];
    if (slot.second != second)
        slot = Slot{second, 0, 0};
    return slot;
}

void StationHealthTracker::SampleRejected(qint64 second) {
    // Every refused line, whatever the reason (checksum, number of fields).
    const quint64 bad = pStation ? pStation->RejectedLineCount() : 0;
    // A new receiver counts from zero again.
    const quint64 fresh = bad >= pLastBad ? bad - pLastBad : bad;
    pLastBad = bad;
    if (fresh > 0)
        At(second).rejected += int(std::min<quint64>(fresh, 1u << 30));
}

StationHealth StationHealthTracker::Health() {
    const qint64 now = platform::clock().Now().toSecsSinceEpoch();
    SampleRejected(now);
    StationHealth h = pHealth;
    h.mqtt = MqttText();
    if (pStation)
        for (const OutputHealth& output : pStation->OutputsHealth())
            if (output.enabled && !output.state.isEmpty() && output.name != QLatin1String("mqtt"))
                h.outputs.append(output.name + QStringLiteral(": ") + output.state);
    h.acceptedLastMinute = 0;
    h.rejectedLastMinute = 0;
    for (const Slot& slot : pPerSecond) {
        if (slot.second > now - 60 && slot.second <= now) {
            h.acceptedLastMinute += slot.accepted;
            h.rejectedLastMinute += slot.rejected;
        }
    }
    return h;
}

QString StationHealthTracker::MqttText() const {
    if (!pStation)
        return {};
    // An output that publishes to MQTT reports its state in its health.
    for (const OutputHealth& output : pStation->OutputsHealth())
        if (output.name == QLatin1String("mqtt"))
            return output.enabled ? output.state : QString();
    if (const MqttPublisher* publisher = pStation->Output<MqttOutput>()->Publisher())
        return publisher->Client().StateText();
    // Turned on but not running: its settings cannot be used.
    if (!settings::MqttEnabled.Stored())
        return {};
    const MqttSettings settings = MqttSettings::FromPrefs();
    const QString problem = settings.enabled ? settings.Problem() : QString();
    return problem.isEmpty() ? QString() : QStringLiteral("off: ") + problem;
}
