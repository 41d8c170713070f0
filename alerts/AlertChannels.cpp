// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts/AlertChannels.h"

#include "alerts/CommandChannel.h"
#include "alerts/DesktopChannel.h"
#include "alerts/NtfyChannel.h"
#include "alerts/SmtpChannel.h"
#include "alerts/StationChannel.h"

#include <QPointer>
#include <QTimer>

namespace alerts {

QString ChannelName(Channel kind) {
    switch (kind) {
    case Desktop:
        return QStringLiteral("Desktop");
    case Ntfy:
        return QStringLiteral("ntfy");
    case Email:
        return QStringLiteral("E-mail");
    case Command:
        return QStringLiteral("Command");
    case Mqtt:
        return QStringLiteral("MQTT");
    }
    return QString();
}

std::unique_ptr<AlertChannel> MakeChannel(Channel kind, const AlertsSettings& s, QString* problem,
                                          StationView* station) {
    const QString why = s.ChannelProblem(kind);
    if (!why.isEmpty()) {
        if (problem)
            *problem = why;
        return nullptr;
    }
    switch (kind) {
    case Desktop:
        return std::make_unique<DesktopChannel>();
    case Ntfy: {
        NtfyChannel::Settings n;
        n.server = s.ntfyServer;
        n.topic = s.ntfyTopic;
        n.token = s.ntfyToken;
        n.click = s.ntfyClick;
        return std::make_unique<NtfyChannel>(n);
    }
    case Email: {
        SmtpChannel::Settings m;
        m.server = s.smtpServer;
        m.port = s.smtpPort;
        m.security = s.smtpSecurity;
        m.user = s.smtpUser;
        m.password = s.smtpPassword;
        m.from = s.smtpFrom;
        m.to = s.SmtpRecipients();
        m.caFile = s.smtpCAFile;
        return std::make_unique<SmtpChannel>(m);
    }
    case Command: {
        CommandChannel::Settings c;
        c.command = s.command;
        c.timeLimitMs = s.commandSeconds * 1000;
        return std::make_unique<CommandChannel>(c);
    }
    case Mqtt:
        // Published by the station's MQTT output, on its one connection.
        if (!station) {
            if (problem)
                *problem = QStringLiteral("MQTT alerts go out through the running station.");
            return nullptr;
        }
        return std::make_unique<StationChannel>(*station);
    }
    return nullptr;
}

AlertMessage TestMessage(const QDateTime& now) {
    AlertMessage m;
    m.title = QStringLiteral("Ventaro test");
    m.text = QStringLiteral("This is a test from Ventaro at %1. If you read it, alerts reach "
                            "you here.")
                 .arg(now.toLocalTime().toString(QStringLiteral("HH:mm")));
    m.state = QStringLiteral("test");
    m.time = now.toUTC();
    return m;
}

void SendTest(Channel kind, const AlertsSettings& settings, QObject* parent,
              const std::function<void(bool, const QString&)>& answer, int limitMs,
              StationView* station) {
    const QString name = ChannelName(kind);
    QString problem;
    std::unique_ptr<AlertChannel> made = MakeChannel(kind, settings, &problem, station);
    if (!made) {
        answer(false, name + QStringLiteral(": not sent. ") + problem);
        return;
    }
    AlertChannel* channel = made.release();
    channel->setParent(parent);
    auto answered = std::make_shared<bool>(false);
    const auto finish = [channel, answered, answer, name](bool ok, const QString& words) {
        if (*answered)
            return;
        *answered = true;
        answer(ok, name + QStringLiteral(": ") + words + QLatin1Char('.'));
        channel->deleteLater();
    };
    QObject::connect(channel, &AlertChannel::finished, channel, finish);
    QTimer::singleShot(limitMs, channel, [finish] { finish(false, QStringLiteral("no answer")); });
    channel->Send(TestMessage(QDateTime::currentDateTimeUtc()));
}

} // namespace alerts
