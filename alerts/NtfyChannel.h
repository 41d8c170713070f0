// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "alerts/AlertChannel.h"

#include <QNetworkAccessManager>

// ntfy: an HTTP POST of the alert's text to <server>/<topic>, with its title, priority, tags,
// the page a tap opens, and a bearer token for a protected topic.
class NtfyChannel : public AlertChannel {
    Q_OBJECT
public:
    struct Settings {
        QString server; // "https://ntfy.sh"
        QString topic;
        QString token; // empty: none
        QString click; // empty: none
        int timeoutMs = 15000;
    };
    explicit NtfyChannel(const Settings& settings, QObject* parent = nullptr);
    alerts::Channel Kind() const override { return alerts::Ntfy; }
    void Send(const AlertMessage& message) override;

private:
    Settings pSettings;
    QNetworkAccessManager pNetwork;
};
