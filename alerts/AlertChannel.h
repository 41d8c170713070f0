// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "alerts/AlertMessage.h"
#include "alerts/AlertRule.h"

#include <QObject>
#include <QString>

// One way of telling the user. Send returns at once: the work runs on the event loop or a
// worker thread, and `finished` says how it went, in words a user reads ("sent", "refused:
// the token is wrong (HTTP 403)"). A channel never shows or logs a secret.
class AlertChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual alerts::Channel Kind() const = 0;
    virtual void Send(const AlertMessage& message) = 0;

signals:
    void finished(bool ok, const QString& words);
};

namespace alerts {
// Text safe for one header line: control characters become spaces, at most `limit` characters.
QString OneLine(const QString& text, int limit = 200);
// RFC 2047 "=?UTF-8?B?...?=" when the text is not plain ASCII, else the text.
QByteArray HeaderWord(const QString& text);
} // namespace alerts
