// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "prefs/Settings.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The catalogue of settings: every key with its default, installed in one order.
namespace SettingsCatalogue {

// Registers every default with PrefsModule::SetPrefsItem, in catalogue order. The log file
// default is "WindData.csv" in `documentsFolder`.
void InstallDefaults(const QString& documentsFolder);

// The settings that came after the described ones (home automation, the web server, network
// uploads, alerts) have defaults that are not written until the user saves them, so a file
// made before them keeps its bytes: start-up does not install them, and the typed readers of
// settings.h take the default of a key the store does not hold (UnwrittenDefault).

// The home automation (MQTT) defaults: MQTT off, port 1883, a 5-second interval, discovery on,
// an empty "StationID:"; the web server: on, port 8470 on every interface, no token, up to 64
// live clients; then an empty "StationName:" and the discovery prefix "homeassistant".
// InstallMqttDefaults registers them all in the store (tests and tools that want them there).
void InstallMqttDefaults();

// Makes the station id when "StationID:" is empty (after LoadPrefs): twelve lower-case hex
// digits, from a hash of the machine id and the preferences file's path (random when the
// system has no machine id). Unlike the other new keys it goes into the store when made, so
// the next save keeps it and Home Assistant keeps one device.
void EnsureStationId();

// The network upload defaults: every network off, its documented address and interval, and
// empty station details. InstallUploadDefaults registers them all in the store.
void InstallUploadDefaults();
// The alerts' settings have defaults that are not written until the user saves alerts
// settings, so a file made before them keeps its bytes: alerts off, no rules, no quiet hours,
// at most one message a channel every 10 minutes, the desktop channel on, ntfy.sh as the ntfy
// server, SMTP on 587 with STARTTLS, a command limited to 30 s, not kept in the tray.
// InstallAlertsDefaults registers each one not yet in the store (after every other key);
// AlertsValue reads a key, or its default when the store has none.
void InstallAlertsDefaults();
QVariant AlertsValue(const settings::Key& key);
// The quality check's thresholds: on, 0 to 75 m/s, a 10 ms shortest rotor period, steps of
// 20 m/s, flat lines of 0.5 m/s and 10 degrees over 60 minutes (the vane judged above 2 m/s),
// a gust factor of 2.5 (judged above 5 m/s). Not written until the user adds them, like the
// keys above; InstallQcDefaults registers them all in the store (tests and tools).
void InstallQcDefaults();
// Wind for airfields: off, no runways, no magnetic variation, knots. Not written until the
// user saves them; InstallAviationDefaults registers them all in the store (tests and tools).
void InstallAviationDefaults();
// The wind survey's site and turbine: 0 m above sea level, the rest empty (the anemometer's
// height, a measured or 1/7 shear, the standard atmosphere's air, no power curve). Not written
// until the user sets them; InstallSurveyDefaults registers them all (tests and tools).
void InstallSurveyDefaults();
// Go or no-go: no work-window profile, trends over 30 minutes. Not written until the user adds
// them; InstallGoNoGoDefaults registers them in the store (tests and tools).
void InstallGoNoGoDefaults();
// Many masts: no station followed, no minute rows to the broker, no stations side by side. Not
// written until the user saves them; InstallMastsDefaults registers them (tests and tools).
void InstallMastsDefaults();
// The default of a key that start-up does not write (MQTT, web, uploads, alerts, quality);
// none for any other key.
std::optional<QVariant> UnwrittenDefault(const QString& key);
// The keys with no default: the windows write them (the main window's place when it closes, the
// History window's place and range); they are absent from a store until then.
QList<settings::Key> KeysWithoutDefault();

} // namespace SettingsCatalogue
