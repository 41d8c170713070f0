#include "prefs/SettingsCatalogue.h"

#include "app/Vendor.h"
#include "prefs/PrefsModule.h"

#include <QDir>
#include <QUuid>
#include <QVariant>

namespace SettingsCatalogue {

void InstallDefaults(const QString& documentsFolder) {
    struct Default {
        QString key;
        QVariant value;
    };
    // Every setting with a default, in the order the file is written. The four window keys have
    // none: the main window writes them when it first closes.
    const Default table[] = {
        {QStringLiteral("LogInterval:"), QStringLiteral("3")},
        {QStringLiteral("SerialPortStr:"), QString()},
        {QStringLiteral("Units:"), QStringLiteral("MPH")},
        {QStringLiteral("PostInternet:"), false},
        {QStringLiteral("AveMethod:"), QStringLiteral("0")},
        {QStringLiteral("AutoLogStart:"), false},
        {QStringLiteral("AlarmSpeed:"), QStringLiteral("100")},
        {QStringLiteral("DirSmoothVal:"), QStringLiteral("15")},
        {QStringLiteral("RotorVal:"), QStringLiteral("2.5")},
        {QStringLiteral("DirAdjustVal:"), QStringLiteral("0")},
        {QStringLiteral("DirInvert"), false},
        {QStringLiteral("MinVoltCal"), QStringLiteral("50")},
        {QStringLiteral("MaxVoltCal"), QStringLiteral("972")},
        {QStringLiteral("Sensor1Active:"), true},
        {QStringLiteral("Sensor2Active:"), true},
        {QStringLiteral("Sensor3Active:"), true},
        {QStringLiteral("Sensor4Active:"), true},
        {QStringLiteral("Sensor5Active:"), true},
        {QStringLiteral("Sensor1Name:"), QStringLiteral("Sensor1")},
        {QStringLiteral("Sensor2Name:"), QStringLiteral("Sensor2")},
        {QStringLiteral("Sensor3Name:"), QStringLiteral("Sensor3")},
        {QStringLiteral("Sensor4Name:"), QStringLiteral("Sensor4")},
        {QStringLiteral("Sensor5Name:"), QStringLiteral("Sensor5")},
        {QStringLiteral("Url:"), Vendor::DefaultPostUrl()},
        {QStringLiteral("LiveDisplayURL:"), Vendor::DefaultLiveDisplayUrl()},
        {QStringLiteral("LiveDisplayInterval:"), QStringLiteral("Off")},
        // The log file need not exist yet; logging creates it.
        {QStringLiteral("WindDataFilePath:"),
         QDir(documentsFolder).absoluteFilePath(QStringLiteral("WindData.csv"))},
    };
    for (const Default& entry : table)
        PrefsModule::SetPrefsItem(entry.key, entry.value);
}

void InstallMqttDefaults() {
    const std::pair<QString, QVariant> table[] = {
        {QStringLiteral("MqttEnabled:"), false},      {QStringLiteral("MqttHost:"), QString()},
        {QStringLiteral("MqttPort:"), qint32(1883)},  {QStringLiteral("MqttUser:"), QString()},
        {QStringLiteral("MqttPassword:"), QString()}, {QStringLiteral("MqttTLS:"), false},
        {QStringLiteral("MqttCAFile:"), QString()},   {QStringLiteral("MqttBaseTopic:"), QString()},
        {QStringLiteral("MqttInterval:"), qint32(5)}, {QStringLiteral("MqttDiscovery:"), true},
        {QStringLiteral("StationID:"), QString()},
    };
    for (const auto& [key, value] : table)
        PrefsModule::SetPrefsItem(key, value);
}

void EnsureStationId() {
    const QString key = QStringLiteral("StationID:");
    if (PrefsModule::HasPrefsItem(key) && !PrefsModule::GetText(key).trimmed().isEmpty())
        return;
    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12).toLower();
    PrefsModule::SetPrefsItem(key, id);
}

} // namespace SettingsCatalogue
