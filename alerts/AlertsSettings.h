// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "alerts/AlertGate.h"
#include "alerts/AlertRule.h"

#include <QList>
#include <QString>
#include <QStringList>

// The alerts' settings of the preferences store, read and written in one place. Secrets (the
// ntfy token, the SMTP password) live only here and in the 0600 file: nothing prints them.
struct AlertsSettings {
    bool enabled = false;
    QList<alerts::AlertRule> rules;
    QStringList ruleErrors; // lines of the stored list that were not rules
    QString quietFrom;      // "HH:mm" or empty
    QString quietTo;
    int rateMinutes = 10;

    bool desktop = true;

    QString ntfyServer = QStringLiteral("https://ntfy.sh");
    QString ntfyTopic;
    QString ntfyToken;
    QString ntfyClick;

    QString smtpServer;
    int smtpPort = 587;
    QString smtpSecurity = QStringLiteral("starttls"); // "starttls", "tls" or "none"
    QString smtpUser;
    QString smtpPassword;
    QString smtpFrom;
    QString smtpTo; // one or more addresses, separated by commas
    QString smtpCAFile;

    QString command; // a program and its arguments (quoted as a command line), never a shell
    int commandSeconds = 30;

    bool mqtt = false;
    bool keepInTray = false;

    static AlertsSettings FromPrefs();
    // Stores every key in memory (PrefsModule::SavePrefs writes the file).
    void ToPrefs() const;

    alerts::AlertGate::Policy GatePolicy() const;
    // Whether the channel has what it needs to send, and if not, why in a sentence.
    QString ChannelProblem(alerts::Channel channel) const;
    QStringList SmtpRecipients() const;
};
