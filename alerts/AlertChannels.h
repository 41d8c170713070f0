// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "alerts/AlertChannel.h"
#include "alerts/AlertsSettings.h"

#include <QString>

#include <functional>
#include <memory>

class StationView;

// Building the channels from the settings, and the test a user sends from the Alerts window.
namespace alerts {

// The channel `kind` as the settings describe it, or nullptr with `problem` set when they do
// not describe a usable one (no topic, no server, MQTT off, ...). The MQTT channel hands its
// alerts to `station` (its MQTT output publishes them) and needs one.
std::unique_ptr<AlertChannel> MakeChannel(Channel kind, const AlertsSettings& settings,
                                          QString* problem = nullptr,
                                          StationView* station = nullptr);

// What the channel is called in sentences: "Desktop", "ntfy", "E-mail", "Command", "MQTT".
QString ChannelName(Channel kind);

// A test message, as the user will see one.
AlertMessage TestMessage(const QDateTime& now);

// Sends a test through `kind` as `settings` describe it (saved or not) and calls `answer` once
// with a sentence ("ntfy: sent.", "E-mail: refused: ..."). The channel lives under `parent`
// until it has answered, or at most `limitMs`.
void SendTest(Channel kind, const AlertsSettings& settings, QObject* parent,
              const std::function<void(bool ok, const QString& sentence)>& answer,
              int limitMs = 60000, StationView* station = nullptr);

} // namespace alerts
