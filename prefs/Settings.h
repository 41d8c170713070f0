// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QVariant>

// Typed access to the preferences store: every key of the file is written once, here, so a
// mistyped key is a build error. The reads convert as the store does (text that is not a number
// reads as 0); the writes store the value in the kind given, so the file's bytes do not change.
namespace settings {

class Key {
public:
    constexpr explicit Key(const char* name) : pName(name) {}
    QString Name() const { return QString::fromLatin1(pName); }
    QString Text() const;
    void Set(const QVariant& value) const;
    // Whether the store holds the key (a key with no default is absent until first written).
    bool Stored() const;

protected:
    const char* pName;
};

class NumberKey : public Key {
public:
    using Key::Key;
    qint32 Int32() const;
    double Double() const;
};

class FlagKey : public Key {
public:
    using Key::Key;
    bool Boolean() const;
};

inline constexpr Key LogInterval{"LogInterval:"};
inline constexpr Key SerialPortStr{"SerialPortStr:"};
inline constexpr Key Units{"Units:"};
inline constexpr FlagKey PostInternet{"PostInternet:"};
inline constexpr NumberKey AveMethod{"AveMethod:"};
inline constexpr FlagKey AutoLogStart{"AutoLogStart:"};
inline constexpr NumberKey AlarmSpeed{"AlarmSpeed:"};
inline constexpr NumberKey DirSmoothVal{"DirSmoothVal:"};
inline constexpr NumberKey RotorVal{"RotorVal:"};
inline constexpr NumberKey DirAdjustVal{"DirAdjustVal:"};
inline constexpr FlagKey DirInvert{"DirInvert"};
inline constexpr NumberKey MinVoltCal{"MinVoltCal"};
inline constexpr NumberKey MaxVoltCal{"MaxVoltCal"};
inline constexpr FlagKey Sensor1Active{"Sensor1Active:"};
inline constexpr FlagKey Sensor2Active{"Sensor2Active:"};
inline constexpr FlagKey Sensor3Active{"Sensor3Active:"};
inline constexpr FlagKey Sensor4Active{"Sensor4Active:"};
inline constexpr FlagKey Sensor5Active{"Sensor5Active:"};
inline constexpr Key Sensor1Name{"Sensor1Name:"};
inline constexpr Key Sensor2Name{"Sensor2Name:"};
inline constexpr Key Sensor3Name{"Sensor3Name:"};
inline constexpr Key Sensor4Name{"Sensor4Name:"};
inline constexpr Key Sensor5Name{"Sensor5Name:"};
inline constexpr Key Url{"Url:"};
inline constexpr Key LiveDisplayURL{"LiveDisplayURL:"};
inline constexpr Key LiveDisplayInterval{"LiveDisplayInterval:"};
inline constexpr Key WindDataFilePath{"WindDataFilePath:"};
inline constexpr NumberKey WindowTop{"WindowTop:"};
inline constexpr NumberKey WindowLeft{"WindowLeft:"};
inline constexpr NumberKey WindowWidth{"WindowWidth:"};
inline constexpr NumberKey WindowHeight{"WindowHeight:"};
// Home automation (MQTT), after every older key.
inline constexpr FlagKey MqttEnabled{"MqttEnabled:"};
inline constexpr Key MqttHost{"MqttHost:"};
inline constexpr NumberKey MqttPort{"MqttPort:"};
inline constexpr Key MqttUser{"MqttUser:"};
inline constexpr Key MqttPassword{"MqttPassword:"}; // never shown, logged or printed
inline constexpr FlagKey MqttTLS{"MqttTLS:"};
inline constexpr Key MqttCAFile{"MqttCAFile:"};
inline constexpr Key MqttBaseTopic{"MqttBaseTopic:"};
inline constexpr NumberKey MqttInterval{"MqttInterval:"};
inline constexpr FlagKey MqttDiscovery{"MqttDiscovery:"};
inline constexpr Key StationID{"StationID:"};
// The station's name for people (Home Assistant's device, the web page, uploads); empty:
// "Ventaro <station id>".
inline constexpr Key StationName{"StationName:"};
inline constexpr Key MqttDiscoveryPrefix{"MqttDiscoveryPrefix:"}; // empty: "homeassistant"
// The web page, API and metrics the station serves.
inline constexpr FlagKey WebEnabled{"WebEnabled:"};
inline constexpr NumberKey WebPort{"WebPort:"};
inline constexpr Key WebBind{"WebBind:"};   // empty: every interface
inline constexpr Key WebToken{"WebToken:"}; // never shown, logged or served
inline constexpr Key WebCertFile{"WebCertFile:"};
inline constexpr Key WebKeyFile{"WebKeyFile:"};
inline constexpr NumberKey WebMaxClients{"WebMaxClients:"};

// Uploads to wind and weather networks, and the station details they share.
inline constexpr FlagKey WindyEnabled{"WindyEnabled:"};
inline constexpr Key WindyStation{"WindyStation:"};
inline constexpr Key WindyPassword{"WindyPassword:"}; // only ever sent to its network
inline constexpr NumberKey WindyInterval{"WindyInterval:"};
inline constexpr Key WindyUrl{"WindyUrl:"};
inline constexpr FlagKey WindguruEnabled{"WindguruEnabled:"};
inline constexpr Key WindguruStation{"WindguruStation:"};
inline constexpr Key WindguruPassword{"WindguruPassword:"}; // only ever sent to its network
inline constexpr NumberKey WindguruInterval{"WindguruInterval:"};
inline constexpr Key WindguruUrl{"WindguruUrl:"};
inline constexpr FlagKey WuEnabled{"WuEnabled:"};
inline constexpr Key WuStation{"WuStation:"};
inline constexpr Key WuPassword{"WuPassword:"}; // only ever sent to its network
inline constexpr NumberKey WuInterval{"WuInterval:"};
inline constexpr Key WuUrl{"WuUrl:"};
inline constexpr FlagKey PwsEnabled{"PwsEnabled:"};
inline constexpr Key PwsStation{"PwsStation:"};
inline constexpr Key PwsPassword{"PwsPassword:"}; // only ever sent to its network
inline constexpr NumberKey PwsInterval{"PwsInterval:"};
inline constexpr Key PwsUrl{"PwsUrl:"};
inline constexpr FlagKey WowEnabled{"WowEnabled:"};
inline constexpr Key WowStation{"WowStation:"};
inline constexpr Key WowPassword{"WowPassword:"}; // only ever sent to its network
inline constexpr NumberKey WowInterval{"WowInterval:"};
inline constexpr Key WowUrl{"WowUrl:"};
inline constexpr FlagKey CwopEnabled{"CwopEnabled:"};
inline constexpr Key CwopStation{"CwopStation:"};
inline constexpr Key CwopPassword{"CwopPassword:"}; // only ever sent to its network
inline constexpr NumberKey CwopInterval{"CwopInterval:"};
inline constexpr Key CwopUrl{"CwopUrl:"};
inline constexpr Key StationLatitude{"StationLatitude:"};   // decimal degrees, north +
inline constexpr Key StationLongitude{"StationLongitude:"}; // decimal degrees, east +
inline constexpr Key StationHeight{"StationHeight:"};       // m of the anemometer above ground
// Alerts: rules, channels, quiet hours and the tray.
inline constexpr FlagKey AlertsEnabled{"AlertsEnabled:"};
inline constexpr Key AlertRules{"AlertRules:"};         // one rule a line (see alerts/AlertRule.h)
inline constexpr Key AlertQuietFrom{"AlertQuietFrom:"}; // "22:00"; empty: no quiet hours
inline constexpr Key AlertQuietTo{"AlertQuietTo:"};
inline constexpr NumberKey AlertRateMinutes{"AlertRateMinutes:"};
inline constexpr FlagKey AlertDesktop{"AlertDesktop:"};
inline constexpr Key AlertNtfyServer{"AlertNtfyServer:"};
inline constexpr Key AlertNtfyTopic{"AlertNtfyTopic:"};
inline constexpr Key AlertNtfyToken{"AlertNtfyToken:"}; // never shown, logged or printed
inline constexpr Key AlertNtfyClick{"AlertNtfyClick:"}; // the page a tap opens; may be empty
inline constexpr Key AlertSmtpServer{"AlertSmtpServer:"};
inline constexpr NumberKey AlertSmtpPort{"AlertSmtpPort:"};
inline constexpr Key AlertSmtpSecurity{"AlertSmtpSecurity:"}; // "starttls", "tls", "none"
inline constexpr Key AlertSmtpUser{"AlertSmtpUser:"};
inline constexpr Key AlertSmtpPassword{"AlertSmtpPassword:"}; // never shown, logged or printed
inline constexpr Key AlertSmtpFrom{"AlertSmtpFrom:"};
inline constexpr Key AlertSmtpTo{"AlertSmtpTo:"};
inline constexpr Key AlertSmtpCAFile{"AlertSmtpCAFile:"};
inline constexpr Key AlertCommand{"AlertCommand:"}; // a program and its arguments, no shell
inline constexpr NumberKey AlertCommandSeconds{"AlertCommandSeconds:"};
inline constexpr FlagKey AlertMqtt{"AlertMqtt:"};
inline constexpr FlagKey KeepInTray{"KeepInTray:"};
// Quality control of every reading: thresholds in m/s, degrees, minutes and ms.
inline constexpr FlagKey QcEnabled{"QcEnabled:"};
inline constexpr NumberKey QcMaxSpeed{"QcMaxSpeed:"};
inline constexpr NumberKey QcShortestPeriod{"QcShortestPeriod:"};
inline constexpr NumberKey QcStep{"QcStep:"};
inline constexpr NumberKey QcFlatSpeed{"QcFlatSpeed:"};
inline constexpr NumberKey QcFlatDirection{"QcFlatDirection:"};
inline constexpr NumberKey QcFlatMinutes{"QcFlatMinutes:"};
inline constexpr NumberKey QcFlatDirectionMinMean{"QcFlatDirectionMinMean:"};
inline constexpr NumberKey QcGustFactor{"QcGustFactor:"};
inline constexpr NumberKey QcGustFactorMinMean{"QcGustFactorMinMean:"};
// The History window's place and its chosen range, written when it closes or changes range.
inline constexpr Key HistoryWindowGeometry{"HistoryWindowGeometry:"};
inline constexpr NumberKey HistoryRange{"HistoryRange:"};
// Many masts: another station's page address (http://host:8470/?token=...) whose live stream
// takes the board's place; empty: the board.
inline constexpr Key FollowUrl{"FollowUrl:"};
// Many masts: the history's finished minute rows to the broker (QoS 1, `<base>/minute`).
inline constexpr FlagKey MqttMinutes{"MqttMinutes:"};
// Many masts: the stations shown together (their page addresses with their tokens, separated by
// spaces), and a map tile server for their positions ("https://host/{z}/{x}/{y}.png"; empty:
// a plain position plot).
inline constexpr Key StationsList{"StationsList:"};
inline constexpr Key StationsTileServer{"StationsTileServer:"};
// Wind for airfields: the aviation panel, API, sensors and coverage. The runways as
// "09/27 087 15; 18/36 177" (designators, true heading, optional crosswind limit in the unit
// below); the magnetic variation in degrees, east positive; the unit, "KT" or "MPS".
inline constexpr FlagKey AviationEnabled{"AviationEnabled:"};
inline constexpr Key AviationRunways{"AviationRunways:"};
inline constexpr NumberKey AviationVariation{"AviationVariation:"};
inline constexpr Key AviationUnit{"AviationUnit:"};
// The wind survey: the site's height above sea level (m), the turbine's hub height (m above
// ground; empty: the anemometer's), the shear exponent and the air density (empty: measured or
// 1/7, and the standard atmosphere at the site), and the turbine's power curve ("m/s,kW;...").
inline constexpr NumberKey SiteElevation{"SiteElevation:"};
inline constexpr Key SurveyHubHeight{"SurveyHubHeight:"};
inline constexpr Key SurveyShear{"SurveyShear:"};
inline constexpr Key SurveyAirDensity{"SurveyAirDensity:"};
inline constexpr Key SurveyPowerCurve{"SurveyPowerCurve:"};
// Go or no-go: the work-window profiles (one a line, see gonogo/WorkProfile.h) and the span of
// the wind trends.
inline constexpr Key WorkProfiles{"WorkProfiles:"};
inline constexpr NumberKey TrendMinutes{"TrendMinutes:"};

} // namespace settings
