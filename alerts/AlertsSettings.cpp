// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts/AlertsSettings.h"

#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

QString Text(const settings::Key& key) {
    return PrefsModule::ToText(SettingsCatalogue::AlertsValue(key));
}
int Number(const settings::Key& key) {
    return PrefsModule::ToInt32(SettingsCatalogue::AlertsValue(key));
}
bool Flag(const settings::Key& key) {
    return PrefsModule::ToBoolean(SettingsCatalogue::AlertsValue(key));
}

std::optional<QTime> ClockTime(const QString& text) {
    const QTime time = QTime::fromString(text.trimmed(), QStringLiteral("H:mm"));
    if (!time.isValid())
        return std::nullopt;
    return time;
}

} // namespace

AlertsSettings AlertsSettings::FromPrefs() {
    AlertsSettings s;
    s.enabled = Flag(settings::AlertsEnabled);
    s.rules = alerts::RulesFromText(Text(settings::AlertRules), &s.ruleErrors);
    s.quietFrom = Text(settings::AlertQuietFrom).trimmed();
    s.quietTo = Text(settings::AlertQuietTo).trimmed();
    s.rateMinutes = qBound(0, Number(settings::AlertRateMinutes), 24 * 60);
    s.desktop = Flag(settings::AlertDesktop);
    s.ntfyServer = Text(settings::AlertNtfyServer).trimmed();
    s.ntfyTopic = Text(settings::AlertNtfyTopic).trimmed();
    s.ntfyToken = Text(settings::AlertNtfyToken).trimmed();
    s.ntfyClick = Text(settings::AlertNtfyClick).trimmed();
    s.smtpServer = Text(settings::AlertSmtpServer).trimmed();
    s.smtpPort = Number(settings::AlertSmtpPort);
    if (s.smtpPort < 1 || s.smtpPort > 65535)
        s.smtpPort = 587;
    s.smtpSecurity = Text(settings::AlertSmtpSecurity).trimmed().toLower();
    if (s.smtpSecurity != QLatin1String("tls") && s.smtpSecurity != QLatin1String("none"))
        s.smtpSecurity = QStringLiteral("starttls");
    s.smtpUser = Text(settings::AlertSmtpUser);
    s.smtpPassword = Text(settings::AlertSmtpPassword);
    s.smtpFrom = Text(settings::AlertSmtpFrom).trimmed();
    s.smtpTo = Text(settings::AlertSmtpTo).trimmed();
    s.smtpCAFile = Text(settings::AlertSmtpCAFile).trimmed();
    s.command = Text(settings::AlertCommand).trimmed();
    s.commandSeconds = qBound(1, Number(settings::AlertCommandSeconds), 3600);
    s.mqtt = Flag(settings::AlertMqtt);
    s.keepInTray = Flag(settings::KeepInTray);
    return s;
}

void AlertsSettings::ToPrefs() const {
    SettingsCatalogue::InstallAlertsDefaults();
    settings::AlertsEnabled.Set(enabled);
    settings::AlertRules.Set(alerts::RulesToText(rules));
    settings::AlertQuietFrom.Set(quietFrom);
    settings::AlertQuietTo.Set(quietTo);
    settings::AlertRateMinutes.Set(qint32(rateMinutes));
    settings::AlertDesktop.Set(desktop);
    settings::AlertNtfyServer.Set(ntfyServer);
    settings::AlertNtfyTopic.Set(ntfyTopic);
    settings::AlertNtfyToken.Set(ntfyToken);
    settings::AlertNtfyClick.Set(ntfyClick);
    settings::AlertSmtpServer.Set(smtpServer);
    settings::AlertSmtpPort.Set(qint32(smtpPort));
    settings::AlertSmtpSecurity.Set(smtpSecurity);
    settings::AlertSmtpUser.Set(smtpUser);
    settings::AlertSmtpPassword.Set(smtpPassword);
    settings::AlertSmtpFrom.Set(smtpFrom);
    settings::AlertSmtpTo.Set(smtpTo);
    settings::AlertSmtpCAFile.Set(smtpCAFile);
    settings::AlertCommand.Set(command);
    settings::AlertCommandSeconds.Set(qint32(commandSeconds));
    settings::AlertMqtt.Set(mqtt);
    settings::KeepInTray.Set(keepInTray);
}

alerts::AlertGate::Policy AlertsSettings::GatePolicy() const {
    alerts::AlertGate::Policy policy;
    policy.rateSeconds = rateMinutes * 60;
    policy.quietFrom = ClockTime(quietFrom);
    policy.quietTo = ClockTime(quietTo);
    return policy;
}

QStringList AlertsSettings::SmtpRecipients() const {
    QStringList list;
    for (const QString& part : smtpTo.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            list << part.trimmed();
    return list;
}

QString AlertsSettings::ChannelProblem(alerts::Channel channel) const {
    switch (channel) {
    case alerts::Desktop:
        return desktop ? QString() : QStringLiteral("Desktop notifications are off.");
    case alerts::Ntfy: {
        const QUrl url(ntfyServer);
        if (ntfyTopic.isEmpty())
            return QStringLiteral("No ntfy topic is set.");
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) ||
            url.host().isEmpty())
            return QStringLiteral("The ntfy server must be an http:// or https:// address.");
        if (ntfyTopic.contains(QLatin1Char('/')) || ntfyTopic.contains(QLatin1Char('?')) ||
            ntfyTopic.contains(QLatin1Char('#')))
            return QStringLiteral("The ntfy topic may not hold /, ? or #.");
        return QString();
    }
    case alerts::Email: {
        if (smtpServer.isEmpty())
            return QStringLiteral("No SMTP server is set.");
        if (smtpFrom.isEmpty() || SmtpRecipients().isEmpty())
            return QStringLiteral("An e-mail needs a sender and at least one recipient.");
        const QStringList addresses = SmtpRecipients() << smtpFrom;
        for (const QString& address : addresses)
            if (!address.contains(QLatin1Char('@')) || address.contains(QLatin1Char('\r')) ||
                address.contains(QLatin1Char('\n')) || address.contains(QLatin1Char('<')) ||
                address.contains(QLatin1Char('>')))
                return QStringLiteral("\"%1\" is not an e-mail address.").arg(address.left(60));
        return QString();
    }
    case alerts::Command: {
        const QStringList parts = QProcess::splitCommand(command);
        if (parts.isEmpty())
            return QStringLiteral("No command is set.");
        return QString();
    }
    case alerts::Mqtt:
        return mqtt ? QString() : QStringLiteral("Alerts over MQTT are off.");
    }
    return QString();
}
