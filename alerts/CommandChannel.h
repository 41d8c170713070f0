// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "alerts/AlertChannel.h"

#include <QList>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <memory>

// A program run with the alert in environment variables (VENTARO_ALERT_TITLE, _TEXT, _STATE,
// _RULE, _CONDITION, _TIME, _VALUE, _UNIT, _HELD_BACK), started directly, never through a
// shell, one at a time, and killed when it runs past its time limit.
class CommandChannel : public AlertChannel {
    Q_OBJECT
public:
    struct Settings {
        QString command; // the program and its arguments, quoted as on a command line
        int timeLimitMs = 30000;
    };
    static constexpr int MaxWaiting = 10;

    explicit CommandChannel(const Settings& settings, QObject* parent = nullptr);
    ~CommandChannel() override;
    alerts::Channel Kind() const override { return alerts::Command; }
    void Send(const AlertMessage& message) override;

    static QProcessEnvironment Environment(const AlertMessage& message);

private:
    void StartNext();
    void Done(bool ok, const QString& words);

    Settings pSettings;
    QList<AlertMessage> pWaiting;
    std::unique_ptr<QProcess> pProcess;
    QTimer pLimit;
    bool pTimedOut = false;
};
