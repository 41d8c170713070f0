// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/SettingsCatalogue.h"

#include "platform/Vendor.h"
#include "prefs/Networks.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSysInfo>
#include <QUuid>
#include <QVariant>

#include <vector>

namespace SettingsCatalogue {

void InstallDefaults(const QString& documentsFolder) {
    struct Default {
        QString key;
        QVariant value;
    };
    // Every setting with a default, in the order the file is written. The four window keys have
    // none: the main window writes them when it first closes.
    const Default table[] = {
        {settings::LogInterval.Name(), QStringLiteral("3")},
        {settings::SerialPortStr.Name(), QString()},
        {settings::Units.Name(), QStringLiteral("MPH")},
        {settings::PostInternet.Name(), false},
        {settings::AveMethod.Name(), QStringLiteral("0")},
        {settings::AutoLogStart.Name(), false},
        {settings::AlarmSpeed.Name(), QStringLiteral("100")},
        {settings::DirSmoothVal.Name(), QStringLiteral("15")},
        {settings::RotorVal.Name(), QStringLiteral("2.5")},
        {settings::DirAdjustVal.Name(), QStringLiteral("0")},
        {settings::DirInvert.Name(), false},
        {settings::MinVoltCal.Name(), QStringLiteral("50")},
        {settings::MaxVoltCal.Name(), QStringLiteral("972")},
        {settings::Sensor1Active.Name(), true},
        {settings::Sensor2Active.Name(), true},
        {settings::Sensor3Active.Name(), true},
        {settings::Sensor4Active.Name(), true},
        {settings::Sensor5Active.Name(), true},
        {settings::Sensor1Name.Name(), QStringLiteral("Sensor1")},
        {settings::Sensor2Name.Name(), QStringLiteral("Sensor2")},
        {settings::Sensor3Name.Name(), QStringLiteral("Sensor3")},
        {settings::Sensor4Name.Name(), QStringLiteral("Sensor4")},
        {settings::Sensor5Name.Name(), QStringLiteral("Sensor5")},
        {settings::Url.Name(), Vendor::DefaultPostUrl()},
        {settings::LiveDisplayURL.Name(), Vendor::DefaultLiveDisplayUrl()},
        {settings::LiveDisplayInterval.Name(), QStringLiteral("Off")},
        // The log file need not exist yet; logging creates it.
        {settings::WindDataFilePath.Name(),
         QDir(documentsFolder).absoluteFilePath(QStringLiteral("WindData.csv"))},
    };
    for (const Default& entry : table)
        PrefsModule::detail::SetPrefsItem(entry.key, entry.value);
}

namespace {

using DefaultTable = std::vector<std::pair<settings::Key, QVariant>>;

const DefaultTable& MqttDefaults() {
    static const DefaultTable table = {
        {settings::MqttEnabled, false},
        {settings::MqttHost, QString()},
        {settings::MqttPort, qint32(1883)},
        {settings::MqttUser, QString()},
        {settings::MqttPassword, QString()},
        {settings::MqttTLS, false},
        {settings::MqttCAFile, QString()},
        {settings::MqttBaseTopic, QString()},
        {settings::MqttInterval, qint32(5)},
        {settings::MqttDiscovery, true},
        {settings::StationID, QString()},
        // The web page, API and metrics.
        {settings::WebEnabled, true},
        {settings::WebPort, qint32(8470)},
        {settings::WebBind, QString()},
        {settings::WebToken, QString()},
        {settings::WebCertFile, QString()},
        {settings::WebKeyFile, QString()},
        {settings::WebMaxClients, qint32(64)},
        // After every older key: the station's name for people (shared by everything that
        // names the station) and Home Assistant's discovery prefix.
        {settings::StationName, QString()},
        {settings::MqttDiscoveryPrefix, QStringLiteral("homeassistant")},
    };
    return table;
}

// Many masts: the station followed instead of a board (empty: the board), the minute rows to
// the broker (off), and the stations shown together (none).
const DefaultTable& MastsDefaults() {
    static const DefaultTable table = {
        {settings::FollowUrl, QString()},
        {settings::MqttMinutes, false},
        {settings::StationsList, QString()},
        {settings::StationsTileServer, QString()},
    };
    return table;
}

} // namespace

void InstallMqttDefaults() {
    for (const auto& [key, value] : MqttDefaults())
        key.Set(value);
}

void EnsureStationId() {
    if (settings::StationID.Stored() && !settings::StationID.Text().trimmed().isEmpty())
        return;
    // Derived from the machine and the preferences file when the system has a machine id, so
    // that a program that stops before it ever saves (killed, or a service that never writes
    // its settings) still comes back as the same station; the id shows neither.
    QByteArray seed = QSysInfo::machineUniqueId();
    QString id = QUuid::createUuid().toString(QUuid::Id128);
    if (!seed.isEmpty()) {
        seed.append('\0');
        seed.append(PrefsModule::FilePath().toUtf8());
        id =
            QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex());
    }
    settings::StationID.Set(id.left(12).toLower());
}

namespace {

// Network uploads: each network off, at its documented address and interval, in the order of
// the networks' list; then the station details they share.
const DefaultTable& UploadDefaults() {
    static const DefaultTable table = [] {
        DefaultTable rows;
        for (const settings::NetworkRow& net : settings::Networks) {
            rows.emplace_back(net.enabled, false);
            rows.emplace_back(net.station, QString());
            rows.emplace_back(net.password, QString());
            rows.emplace_back(net.interval, net.defaultInterval);
            rows.emplace_back(net.url, QString::fromLatin1(net.defaultUrl));
        }
        for (const settings::Key& key :
             {settings::StationLatitude, settings::StationLongitude, settings::StationHeight})
            rows.emplace_back(key, QString());
        return rows;
    }();
    return table;
}

} // namespace

void InstallUploadDefaults() {
    for (const auto& [key, value] : UploadDefaults())
        key.Set(value);
}

namespace {

const DefaultTable& AlertsDefaults() {
    static const DefaultTable table = {
        {settings::AlertsEnabled, false},
        {settings::AlertRules, QString()},
        {settings::AlertQuietFrom, QString()},
        {settings::AlertQuietTo, QString()},
        {settings::AlertRateMinutes, qint32(10)},
        {settings::AlertDesktop, true},
        {settings::AlertNtfyServer, QStringLiteral("https://ntfy.sh")},
        {settings::AlertNtfyTopic, QString()},
        {settings::AlertNtfyToken, QString()},
        {settings::AlertNtfyClick, QString()},
        {settings::AlertSmtpServer, QString()},
        {settings::AlertSmtpPort, qint32(587)},
        {settings::AlertSmtpSecurity, QStringLiteral("starttls")},
        {settings::AlertSmtpUser, QString()},
        {settings::AlertSmtpPassword, QString()},
        {settings::AlertSmtpFrom, QString()},
        {settings::AlertSmtpTo, QString()},
        {settings::AlertSmtpCAFile, QString()},
        {settings::AlertCommand, QString()},
        {settings::AlertCommandSeconds, qint32(30)},
        {settings::AlertMqtt, false},
        {settings::KeepInTray, false},
    };
    return table;
}

} // namespace

void InstallAlertsDefaults() {
    for (const auto& [key, value] : AlertsDefaults())
        if (!PrefsModule::detail::HasPrefsItem(key.Name()))
            key.Set(value);
}

QVariant AlertsValue(const settings::Key& key) {
    if (PrefsModule::detail::HasPrefsItem(key.Name()))
        return PrefsModule::detail::GetPrefsItem(key.Name());
    for (const auto& [known, value] : AlertsDefaults())
        if (known.Name() == key.Name())
            return value;
    return QVariant();
}

namespace {

const DefaultTable& QcDefaults() {
    static const DefaultTable table = {
        {settings::QcEnabled, true},
        {settings::QcMaxSpeed, qint32(75)},
        {settings::QcShortestPeriod, qint32(10)},
        {settings::QcStep, qint32(20)},
        {settings::QcFlatSpeed, QStringLiteral("0.5")},
        {settings::QcFlatDirection, qint32(10)},
        {settings::QcFlatMinutes, qint32(60)},
        {settings::QcFlatDirectionMinMean, qint32(2)},
        {settings::QcGustFactor, QStringLiteral("2.5")},
        {settings::QcGustFactorMinMean, qint32(5)},
    };
    return table;
}

} // namespace

namespace {

// The survey's keys: unwritten defaults, like the quality checks'.
const DefaultTable& SurveyDefaults() {
    static const DefaultTable table = {
        {settings::SiteElevation, qint32(0)},    {settings::SurveyHubHeight, QString()},
        {settings::SurveyShear, QString()},      {settings::SurveyAirDensity, QString()},
        {settings::SurveyPowerCurve, QString()},
    };
    return table;
}

} // namespace

void InstallQcDefaults() {
    for (const auto& [key, value] : QcDefaults())
        key.Set(value);
}

namespace {

// Wind for airfields: off until the user lists the field's runways and turns it on.
const DefaultTable& AviationDefaults() {
    static const DefaultTable table = {
        {settings::AviationEnabled, false},
        {settings::AviationRunways, QString()},
        {settings::AviationVariation, QStringLiteral("0")},
        {settings::AviationUnit, QStringLiteral("KT")},
    };
    return table;
}

// Go or no-go: no profile until the user makes one; trends over half an hour.
const DefaultTable& GoNoGoDefaults() {
    static const DefaultTable table = {
        {settings::WorkProfiles, QString()},
        {settings::TrendMinutes, qint32(30)},
    };
    return table;
}

} // namespace

void InstallAviationDefaults() {
    for (const auto& [key, value] : AviationDefaults())
        key.Set(value);
}

void InstallSurveyDefaults() {
    for (const auto& [key, value] : SurveyDefaults())
        key.Set(value);
}

void InstallMastsDefaults() {
    for (const auto& [key, value] : MastsDefaults())
        key.Set(value);
}

void InstallGoNoGoDefaults() {
    for (const auto& [key, value] : GoNoGoDefaults())
        key.Set(value);
}

std::optional<QVariant> UnwrittenDefault(const QString& key) {
    for (const DefaultTable* table :
         {&MqttDefaults(), &UploadDefaults(), &AlertsDefaults(), &QcDefaults(), &AviationDefaults(),
          &SurveyDefaults(), &GoNoGoDefaults(), &MastsDefaults()})
        for (const auto& [known, value] : *table)
            if (known.Name() == key)
                return value;
    return std::nullopt;
}

// Keys that have no default: the windows write them as they close or change (absent until then).
QList<settings::Key> KeysWithoutDefault() {
    return {
        settings::WindowTop,
        settings::WindowLeft,
        settings::WindowWidth,
        settings::WindowHeight,
        settings::HistoryWindowGeometry,
        settings::HistoryRange,
    };
}

} // namespace SettingsCatalogue
