// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts/CommandChannel.h"

#include <QFileInfo>

#include <cmath>

CommandChannel::CommandChannel(const Settings& settings, QObject* parent)
    : AlertChannel(parent), pSettings(settings) {
    pLimit.setSingleShot(true);
    connect(&pLimit, &QTimer::timeout, this, [this] {
        if (!pProcess)
            return;
        pTimedOut = true;
        pProcess->kill();
    });
}

CommandChannel::~CommandChannel() {
    if (pProcess) {
        pProcess->disconnect(this);
        pProcess->kill();
        pProcess->waitForFinished(1000);
    }
}

QProcessEnvironment CommandChannel::Environment(const AlertMessage& m) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VENTARO_ALERT_TITLE"), m.title);
    env.insert(QStringLiteral("VENTARO_ALERT_TEXT"), m.text);
    env.insert(QStringLiteral("VENTARO_ALERT_STATE"), m.state);
    env.insert(QStringLiteral("VENTARO_ALERT_RULE"), m.rule);
    env.insert(QStringLiteral("VENTARO_ALERT_CONDITION"), m.condition);
    env.insert(QStringLiteral("VENTARO_ALERT_TIME"), m.time.toUTC().toString(Qt::ISODate));
    env.insert(QStringLiteral("VENTARO_ALERT_VALUE"),
               std::isnan(m.value) ? QString() : QString::number(m.value, 'f', 1));
    env.insert(QStringLiteral("VENTARO_ALERT_UNIT"), m.unit);
    env.insert(QStringLiteral("VENTARO_ALERT_HELD_BACK"), QString::number(m.heldBack));
    return env;
}

void CommandChannel::Send(const AlertMessage& message) {
    if (pWaiting.size() >= MaxWaiting) {
        emit finished(
            false,
            QStringLiteral("not run: %1 alerts already wait for the command").arg(MaxWaiting));
        return;
    }
    pWaiting.append(message);
    if (!pProcess)
        StartNext();
}

void CommandChannel::StartNext() {
    if (pWaiting.isEmpty())
        return;
    const AlertMessage message = pWaiting.takeFirst();
    QStringList parts = QProcess::splitCommand(pSettings.command);
    if (parts.isEmpty()) {
        Done(false, QStringLiteral("no command is set"));
        return;
    }
    const QString program = parts.takeFirst();
    pProcess = std::make_unique<QProcess>();
    pProcess->setProgram(program);
    pProcess->setArguments(parts);
    pProcess->setProcessEnvironment(Environment(message));
    pProcess->setStandardInputFile(QProcess::nullDevice());
    pProcess->setStandardOutputFile(QProcess::nullDevice());
    pProcess->setStandardErrorFile(QProcess::nullDevice());
    pTimedOut = false;
    QProcess* process = pProcess.get();
    connect(process, &QProcess::errorOccurred, this,
            [this, process, program](QProcess::ProcessError e) {
                if (e == QProcess::FailedToStart)
                    Done(false, QStringLiteral("could not start %1: %2")
                                    .arg(QFileInfo(program).fileName(), process->errorString()));
            });
    connect(process, &QProcess::finished, this,
            [this, process](int code, QProcess::ExitStatus status) {
                if (pTimedOut)
                    Done(false, QStringLiteral("stopped: it ran past its limit of %1 s")
                                    .arg(pSettings.timeLimitMs / 1000));
                else if (status == QProcess::CrashExit)
                    Done(false, QStringLiteral("the command crashed"));
                else if (code != 0)
                    Done(false, QStringLiteral("the command ended with code %1").arg(code));
                else
                    Done(true, QStringLiteral("ran"));
                Q_UNUSED(process)
            });
    pLimit.start(pSettings.timeLimitMs);
    pProcess->start();
}

void CommandChannel::Done(bool ok, const QString& words) {
    pLimit.stop();
    if (pProcess) {
        pProcess->disconnect(this);
        pProcess.release()->deleteLater();
    }
    emit finished(ok, words);
    StartNext();
}
