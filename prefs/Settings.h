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
// The History window's place and its chosen range, written when it closes or changes range.
inline constexpr Key HistoryWindowGeometry{"HistoryWindowGeometry:"};
inline constexpr NumberKey HistoryRange{"HistoryRange:"};

} // namespace settings
