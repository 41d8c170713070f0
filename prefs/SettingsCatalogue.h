#pragma once
#include "prefs/Settings.h"

#include <QList>
#include <QString>

// The catalogue of settings: every key with its default, installed in one order.
namespace SettingsCatalogue {

// Registers every default with PrefsModule::SetPrefsItem, in catalogue order. The log file
// default is "WindData.csv" in `documentsFolder`.
void InstallDefaults(const QString& documentsFolder);

// Registers the home automation (MQTT) defaults, which come after every other key: MQTT off,
// port 1883, a 5-second interval, discovery on, and an empty "StationID:".
void InstallMqttDefaults();

// Makes the station id when "StationID:" is empty (after LoadPrefs): twelve lower-case hex
// digits, from a hash of the machine id and the preferences file's path (random when the
// system has no machine id); the next save keeps it.
void EnsureStationId();

// The keys with no default: the windows write them (the main window's place when it closes, the
// History window's place and range); they are absent from a store until then.
QList<settings::Key> KeysWithoutDefault();

} // namespace SettingsCatalogue
