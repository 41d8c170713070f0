// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "prefs/Settings.h"

#include <QString>

#include <array>

// Every wind and weather network the station can send to, one row each: its names, its keys in
// the preferences and their defaults, its documented limits and the labels of its fields. The
// uploads' scheduler, their output, the Networks window, the catalogue and the tests all read
// this one list, in this order.
namespace settings {

enum class Network { Windy, Windguru, Wu, Pws, Wow, Cwop };

struct NetworkRow {
    Network id;
    const char* key;  // for machines: health lists, metrics, the page ("windy")
    const char* name; // for people ("Windy")
    const char* tag;  // in the controls' object names ("chkWindyEnabled")
    FlagKey enabled;
    Key station;
    Key password;
    NumberKey interval;
    Key url;
    qint32 defaultInterval; // seconds, documented or recommended
    qint32 minimumInterval; // seconds: never sent more often
    const char* defaultUrl; // the documented address ("host:port" for APRS-IS)
    const char* stationLabel;
    const char* passwordLabel; // nullptr: the network takes no password
    bool needsPosition;        // the station's latitude and longitude are sent

    QString Name() const { return QString::fromUtf8(name); }
    bool NeedsPassword() const { return passwordLabel != nullptr; }
};

inline constexpr std::array<NetworkRow, 6> Networks = {{
    {Network::Windy, "windy", "Windy", "Windy", WindyEnabled, WindyStation, WindyPassword,
     WindyInterval, WindyUrl, 300, 300, "https://stations.windy.com/api/v2/observation/update",
     "Station ID:", "Station password:", false},
    {Network::Windguru, "windguru", "Windguru", "Windguru", WindguruEnabled, WindguruStation,
     WindguruPassword, WindguruInterval, WindguruUrl, 60, 60,
     "http://www.windguru.cz/upload/api.php", "Station UID:", "Station password:", false},
    {Network::Wu, "wu", "Weather Underground", "Wu", WuEnabled, WuStation, WuPassword, WuInterval,
     WuUrl, 60, 60,
     "https://weatherstation.wunderground.com/weatherstation/updateweatherstation.php",
     "Station ID:", "Station key:", false},
    {Network::Pws, "pws", "PWSweather", "Pws", PwsEnabled, PwsStation, PwsPassword, PwsInterval,
     PwsUrl, 60, 60, "https://pwsupdate.pwsweather.com/api/v1/submitwx",
     "Station ID:", "API key:", false},
    {Network::Wow, "wow", "Met Office WOW", "Wow", WowEnabled, WowStation, WowPassword, WowInterval,
     WowUrl, 900, 300, "https://wow.metoffice.gov.uk/automaticreading",
     "Site ID:", "Authentication key:", false},
    // CWOP stations log in to APRS-IS with passcode -1: no password.
    {Network::Cwop, "cwop", "CWOP", "Cwop", CwopEnabled, CwopStation, CwopPassword, CwopInterval,
     CwopUrl, 600, 300, "cwop.aprs.net:14580", "Call sign:", nullptr, true},
}};

// The row of network `id`.
const NetworkRow& NetworkOf(Network id);
// The row keyed `key` ("windy"), or nullptr.
const NetworkRow* FindNetwork(const QString& key);

} // namespace settings
