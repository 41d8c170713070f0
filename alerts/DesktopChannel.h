// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "alerts/AlertChannel.h"

#include <QHash>

// A freedesktop notification over the D-Bus session bus. A rule's "all clear" replaces its
// alert on the screen rather than piling up beside it.
class DesktopChannel : public AlertChannel {
    Q_OBJECT
public:
    explicit DesktopChannel(QObject* parent = nullptr);
    alerts::Channel Kind() const override { return alerts::Desktop; }
    void Send(const AlertMessage& message) override;

private:
    QHash<QString, uint> pShown; // rule key -> the notification's id
};
