// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/MqttSettings.h"

#include "mqtt/MqttPayloads.h"
#include "platform/Vendor.h"
#include "platform/Version.h"
#include "prefs/Settings.h"

MqttSettings MqttSettings::FromPrefs() {
    using namespace settings;
    MqttSettings s;
    s.enabled = MqttEnabled.Boolean();
    s.host = MqttHost.Text().trimmed();
    s.port = MqttPort.Int32();
    if (s.port < 1 || s.port > 65535)
        s.port = 1883;
    s.user = MqttUser.Text();
    s.password = MqttPassword.Text();
    s.tls = MqttTLS.Boolean();
    s.caFile = MqttCAFile.Text().trimmed();
    s.baseTopic = MqttBaseTopic.Text().trimmed();
    s.intervalSeconds = std::clamp(MqttInterval.Int32(), 1, 3600);
    s.discovery = MqttDiscovery.Boolean();
    s.stationId = StationID.Text();
    // Both newer than the other keys: a store without them reads as empty (the defaults).
    s.stationName = StationName.Text().trimmed();
    s.discoveryPrefix = MqttDiscoveryPrefix.Text().trimmed();
    return s;
}

void MqttSettings::ToPrefs() const {
    using namespace settings;
    MqttEnabled.Set(enabled);
    MqttHost.Set(host);
    MqttPort.Set(qint32(port));
    MqttUser.Set(user);
    MqttPassword.Set(password);
    MqttTLS.Set(tls);
    MqttCAFile.Set(caFile);
    MqttBaseTopic.Set(baseTopic);
    MqttInterval.Set(qint32(intervalSeconds));
    MqttDiscovery.Set(discovery);
    StationName.Set(stationName);
    MqttDiscoveryPrefix.Set(discoveryPrefix);
}

QString MqttSettings::Problem() const {
    if (host.isEmpty())
        return QStringLiteral("Please enter the broker's host name or address.");
    if (port < 1 || port > 65535)
        return QStringLiteral("The port must be between 1 and 65535.");
    if (!password.isEmpty() && user.isEmpty())
        return QStringLiteral("A password needs a user name.");
    return TopicProblem();
}

QString MqttSettings::TopicProblem() const {
    const QString base =
        MqttPayloads::BaseTopicProblem(MqttPayloads::BaseTopic(baseTopic, stationId));
    if (!base.isEmpty())
        return base;
    return MqttPayloads::PrefixProblem(MqttPayloads::Prefix(discoveryPrefix));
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
    p.discoveryPrefix = discoveryPrefix;
    p.station.stationId = stationId;
    p.station.name = stationName;
    p.station.swVersion = platform::version::ShortVersion();
    p.station.supportUrl = Vendor::HomePage();
    return p;
}
