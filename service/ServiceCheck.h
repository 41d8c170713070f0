// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QTextStream;
class ServicePrefs;

// --check: validates the loaded preferences and the port, and prints what the service would
// do, one fact a line. Returns the exit code: 0 when it could run as set up.
namespace ServiceCheck {
// With MQTT on, the broker is tried once (at most MqttCheckTimeoutMs); a refusal or no answer
// gives ExitCodes::Unavailable, settings MQTT cannot use ExitCodes::Config. The history file
// is looked at and reported; what it is like does not change the exit code (the service runs,
// and says so, without it).
constexpr int MqttCheckTimeoutMs = 10000;
int Run(const ServicePrefs& prefs, QTextStream& out);
// An address as it may be shown: without user name, password or query, which may hold
// credentials.
QString Shown(const QString& url);
} // namespace ServiceCheck
