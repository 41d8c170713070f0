// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts/DesktopChannel.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

DesktopChannel::DesktopChannel(QObject* parent) : AlertChannel(parent) {}

void DesktopChannel::Send(const AlertMessage& message) {
    // With no session bus an asynchronous call fails at once and its watcher never fires.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        emit finished(false, QStringLiteral("no desktop session to notify (no D-Bus session bus)"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const bool raised = message.state == QLatin1String("raised");
    QVariantMap hints;
    // Urgency: critical for a raised health alert (it stays until read), else normal.
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue(uchar(raised && message.health ? 2 : 1)));
    hints.insert(QStringLiteral("category"), QStringLiteral("device"));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("ventaro"));
    const uint replaces = message.rule.isEmpty() ? 0u : pShown.value(message.rule, 0u);
    call << QStringLiteral("Ventaro") << replaces << QStringLiteral("ventaro") << message.title
         << message.text << QStringList() << hints << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000), this);
    const QString rule = message.rule;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, rule](QDBusPendingCallWatcher*) {
                watcher->deleteLater();
                const QDBusPendingReply<uint> reply = *watcher;
                if (reply.isError()) {
                    emit finished(false, QStringLiteral("the desktop did not take it: ") +
                                             reply.error().message());
                    return;
                }
                if (!rule.isEmpty())
                    pShown.insert(rule, reply.value());
                emit finished(true, QStringLiteral("shown"));
            });
}
