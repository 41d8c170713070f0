// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "follow/FollowEvents.h"
#include "output/Backoff.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QTcpSocket;

// The link to another station's live stream (its /api/v1/events, beside the page's address):
// one HTTP/1.1 request on a socket of its own (TLS for https), then the events as they come.
// It asks again after a break with the id of the last event it had, so the source replays the
// seconds it missed; a link that stays silent past SilentMs (the source says something every
// 15 s) is taken for broken. Retries follow the one back-off policy.
//
// The address is the page's, as a browser opens it: http://host:8470/?token=... (the token
// also as user:token@host); the token goes in the Authorization header, never on the path.
class FollowLink : public QObject {
    Q_OBJECT
public:
    static constexpr int SilentMs = 45000;
    // The head of the answer and the connection must come within this.
    static constexpr int ConnectMs = 10000;

    explicit FollowLink(QObject* parent = nullptr);
    ~FollowLink() override;

    // The page's address; false (and nothing started) when it is not an http(s) address.
    bool Start(const QString& pageAddress);
    void Stop();

    // The stream's address without the token, for messages.
    QString Address() const;
    bool Up() const { return pUp; }
    // The id of the last event with one (the source's newest reading or replayed second).
    QByteArray LastEventId() const { return pLastId; }

    // Whether `address` is one this can follow; `why` says what is wrong with it.
    static bool Valid(const QString& address, QString* why = nullptr);
    // The events address for the page's address, and the token given with it.
    static QUrl EventsUrl(const QString& pageAddress, QString* token = nullptr);

    // For tests: the back-off's first delay and cap.
    void SetRetry(Backoff::Policy policy) { pBackoff = Backoff(policy); }

signals:
    // The stream's head came: the link is up.
    void linkUp();
    // The link broke or was refused; `reason` in a sentence. A retry follows.
    void linkDown(const QString& reason);
    void reading(const follow::FollowedReading& reading);
    // Seconds the link missed, replayed by the source (oldest first).
    void secondsReplayed(const QVector<WindSecond>& seconds);
    // The source's final verdict on one second.
    void secondJudged(qint64 t, const wind::QcVerdict& verdict);
    // The source could not replay all that was missed.
    void gap();

private:
    void Connect();
    void Connected();
    void Read();
    void Broken(const QString& reason);
    void HandleHead();
    void HandleEvents();

    QUrl pUrl;
    QString pToken;
    QPointer<QTcpSocket> pSocket;
    QTimer pRetryTimer;
    QTimer pSilenceTimer;
    Backoff pBackoff{Backoff::Policy{1000, 30000, 0.2}};
    QByteArray pHead;
    bool pHeadDone = false;
    bool pUp = false;
    bool pRunning = false;
    follow::SseParser pParser;
    QByteArray pLastId;
};
