// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <QString>

class QNetworkAccessManager;

// Fire-and-forget HTTP GETs: never blocks, never reads a reply, deletes every reply, and
// abandons a request that has not finished within the time-out so a dead server cannot pile up
// connections. Errors are reported through errorOccurred() and otherwise ignored.
class WebPoster : public QObject {
    Q_OBJECT
public:
    explicit WebPoster(QObject* parent = nullptr, int timeoutMs = 15000);
    ~WebPoster() override;
    void Get(const QString& url);
    // Requests started and not yet finished or abandoned.
    int Pending() const { return pPending; }

signals:
    void errorOccurred(int code);
    // Every request that finished or was abandoned: 0 when it went through, else the error.
    void requestFinished(int code);

private:
    QNetworkAccessManager* pManager = nullptr;
    int pTimeoutMs;
    int pPending = 0;
};
