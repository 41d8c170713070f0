// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "alerts/AlertChannel.h"

#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>

// E-mail through libcurl's SMTP: STARTTLS, TLS from the first byte, or plain (for a relay on
// the same machine), with a login when a user is set. Each message is sent on a worker thread
// so the station never waits on a mail server; a stop cancels what is under way.
class SmtpChannel : public AlertChannel {
    Q_OBJECT
public:
    struct Settings {
        QString server;
        int port = 587;
        QString security = QStringLiteral("starttls"); // "starttls", "tls" or "none"
        QString user;                                  // empty: no login
        QString password;
        QString from;
        QStringList to;
        QString caFile;                 // empty: the system's certificate authorities
        int timeoutSeconds = 30;        // the whole message
        int connectTimeoutSeconds = 10; // reaching the server and its greeting (at most the whole)
    };
    explicit SmtpChannel(const Settings& settings, QObject* parent = nullptr);
    ~SmtpChannel() override;
    alerts::Channel Kind() const override { return alerts::Email; }
    void Send(const AlertMessage& message) override;

    // The whole message as it goes on the wire (headers, a blank line, the text; CR LF).
    static QByteArray Compose(const Settings& settings, const AlertMessage& message);

private:
    Settings pSettings;
    std::shared_ptr<std::atomic<bool>> pCancel;
    QThreadPool pPool;
};
