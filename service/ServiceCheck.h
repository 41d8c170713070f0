// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QTextStream;
class ServicePrefs;

// --check: validates the loaded preferences and the port, and prints what the service would
// do, one fact a line. Returns the exit code: 0 when it could run as set up.
namespace ServiceCheck {
// With MQTT on, the broker is tried once (at most MqttCheckTimeoutMs); a refusal or a broker
// name that is not found gives ExitCodes::Unavailable, settings MQTT cannot use
// ExitCodes::Config; a broker that cannot be reached now is a warning (the service runs and
// keeps trying). The history file is looked at and reported; what it is like does not change
// the exit code (the service runs, and says so, without it). A ventaro-service already running
// on the board (its note) is named where it holds the port, the web port or the history, and
// is no reason not to run.
constexpr int MqttCheckTimeoutMs = 10000;
int Run(const ServicePrefs& prefs, QTextStream& out);
// An address as it may be shown: without user name, password or query, which may hold
// credentials.
QString Shown(const QString& url);
} // namespace ServiceCheck
