// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "prefs/Settings.h"

#include <QList>
#include <QString>
#include <QVariant>

// The catalogue of settings: every key with its default, installed in one order.
namespace SettingsCatalogue {

// Registers every default with PrefsModule::SetPrefsItem, in catalogue order. The log file
// default is "WindData.csv" in `documentsFolder`.
void InstallDefaults(const QString& documentsFolder);

// Registers the home automation (MQTT) defaults, which come after every other key: MQTT off,
// port 1883, a 5-second interval, discovery on, an empty "StationID:", an empty "StationName:"
// and the discovery prefix "homeassistant"; then the keys that came after them (the web server:
// on, port 8470 on every interface, no token, up to 64 live clients).
void InstallMqttDefaults();

// Makes the station id when "StationID:" is empty (after LoadPrefs): twelve lower-case hex
// digits, from a hash of the machine id and the preferences file's path (random when the
// system has no machine id); the next save keeps it.
void EnsureStationId();

// Registers the network upload defaults, after the home automation ones: every network off, its
// documented address and interval, and empty station details.
void InstallUploadDefaults();
// The alerts' settings have defaults that are not written until the user saves alerts
// settings, so a file made before them keeps its bytes: alerts off, no rules, no quiet hours,
// at most one message a channel every 10 minutes, the desktop channel on, ntfy.sh as the ntfy
// server, SMTP on 587 with STARTTLS, a command limited to 30 s, not kept in the tray.
// InstallAlertsDefaults registers each one not yet in the store (after every other key);
// AlertsValue reads a key, or its default when the store has none.
void InstallAlertsDefaults();
QVariant AlertsValue(const settings::Key& key);
// The keys with no default: the windows write them (the main window's place when it closes, the
// History window's place and range); they are absent from a store until then.
QList<settings::Key> KeysWithoutDefault();

} // namespace SettingsCatalogue
