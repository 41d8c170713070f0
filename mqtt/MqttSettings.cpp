#include "mqtt/MqttSettings.h"

#include "app/Vendor.h"
#include "mqtt/MqttPayloads.h"
#include "platform/Version.h"
#include "prefs/PrefsModule.h"

namespace {
const QString kEnabled = QStringLiteral("MqttEnabled:");
const QString kHost = QStringLiteral("MqttHost:");
const QString kPort = QStringLiteral("MqttPort:");
const QString kUser = QStringLiteral("MqttUser:");
const QString kPassword = QStringLiteral("MqttPassword:");
const QString kTls = QStringLiteral("MqttTLS:");
const QString kCaFile = QStringLiteral("MqttCAFile:");
const QString kBaseTopic = QStringLiteral("MqttBaseTopic:");
const QString kInterval = QStringLiteral("MqttInterval:");
const QString kDiscovery = QStringLiteral("MqttDiscovery:");
const QString kStationId = QStringLiteral("StationID:");
} // namespace

MqttSettings MqttSettings::FromPrefs() {
    using namespace PrefsModule;
    MqttSettings s;
    s.enabled = GetBoolean(kEnabled);
    s.host = GetText(kHost).trimmed();
    s.port = GetInt32(kPort);
    if (s.port < 1 || s.port > 65535)
        s.port = 1883;
    s.user = GetText(kUser);
    s.password = GetText(kPassword);
    s.tls = GetBoolean(kTls);
    s.caFile = GetText(kCaFile).trimmed();
    s.baseTopic = GetText(kBaseTopic).trimmed();
    s.intervalSeconds = std::clamp(GetInt32(kInterval), 1, 3600);
    s.discovery = GetBoolean(kDiscovery);
    s.stationId = GetText(kStationId);
    return s;
}

void MqttSettings::ToPrefs() const {
    using PrefsModule::SetPrefsItem;
    SetPrefsItem(kEnabled, enabled);
    SetPrefsItem(kHost, host);
    SetPrefsItem(kPort, qint32(port));
    SetPrefsItem(kUser, user);
    SetPrefsItem(kPassword, password);
    SetPrefsItem(kTls, tls);
    SetPrefsItem(kCaFile, caFile);
    SetPrefsItem(kBaseTopic, baseTopic);
    SetPrefsItem(kInterval, qint32(intervalSeconds));
    SetPrefsItem(kDiscovery, discovery);
}

QString MqttSettings::Problem() const {
    if (host.isEmpty())
        return QStringLiteral("Please enter the broker's host name or address.");
    if (port < 1 || port > 65535)
        return QStringLiteral("The port must be between 1 and 65535.");
    if (!password.isEmpty() && user.isEmpty())
        return QStringLiteral("A password needs a user name.");
    return MqttPayloads::BaseTopicProblem(MqttPayloads::BaseTopic(baseTopic, stationId));
}

MqttConfig MqttSettings::Connection() const {
    MqttConfig c;
    c.host = host;
    c.port = port;
    c.user = user;
    c.password = password;
    c.tls = tls;
    c.caFile = caFile;
    return c;
}

MqttPublisher::Settings MqttSettings::Publisher() const {
    MqttPublisher::Settings p;
    p.connection = Connection();
    p.baseTopic = baseTopic;
    p.intervalSeconds = intervalSeconds;
    p.discovery = discovery;
    p.station.stationId = stationId;
    p.station.swVersion = platform::version::ShortVersion();
    p.station.supportUrl = Vendor::HomePage();
    return p;
}
