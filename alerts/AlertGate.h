// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "alerts/AlertMessage.h"
#include "alerts/AlertRule.h"
#include "output/Backoff.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QTime>

#include <map>
#include <optional>

namespace alerts {

// Quiet hours and a rate limit per channel, so a gusty afternoon is one message, not fifty.
// A message offered too soon after the last one on its channel, or in quiet hours, is held;
// a later one replaces it (the count of those merged travels with it), and the newest held
// message goes out once the wait or the quiet hours are over: the user always hears the last
// word (an "all clear" is never lost), never a stream. A message the channel failed to deliver
// is offered again after the outputs' back-off, until it is delivered or a newer one (its all
// clear, say) replaces it; only delivered messages count for the rate limit. Plain code: time
// is given.
class AlertGate {
public:
    struct Policy {
        int rateSeconds = 600;          // at most one message per channel in this time; 0: no limit
        std::optional<QTime> quietFrom; // local time; both set: quiet from..to (may cross
        std::optional<QTime> quietTo;   // midnight); equal: never quiet
    };

    // `random` draws the back-off's jitter (the default: the global generator).
    explicit AlertGate(Backoff::Random random = {}) : pRandom(std::move(random)) {}

    void SetPolicy(const Policy& policy) { pPolicy = policy; }
    const Policy& CurrentPolicy() const { return pPolicy; }
    bool Quiet(const QDateTime& now) const;
    static bool InQuietHours(const QTime& local, const QTime& from, const QTime& to);

    // The waits before a failed message is offered again.
    static Backoff::Policy RetryPolicy() { return {2000, 15 * 60 * 1000, 0.1}; }

    // The message to send now, or nullopt when it is held. A channel that is not `limited`
    // (a state kept elsewhere, as MQTT's) knows no quiet hours or rate limit, only retries.
    std::optional<AlertMessage> Offer(Channel channel, const AlertMessage& message,
                                      const QDateTime& now, bool limited = true);
    // How the channel's last message went: a failure puts it back, to be offered again after
    // the back-off unless a newer one is waiting or on its way.
    void Answered(Channel channel, bool ok, const QDateTime& now);
    // Held messages whose time has come, to send now.
    QList<QPair<Channel, AlertMessage>> Due(const QDateTime& now);
    int Held(Channel channel) const;
    void Clear() { pLanes.clear(); }

private:
    struct Lane {
        QDateTime lastSent; // when the last message went that was delivered (or is on its way)
        QDateTime lastDelivered;
        std::optional<AlertMessage> pending;
        int merged = 0;
        bool limited = true;
        std::optional<AlertMessage> sending; // the last one released, as offered
        int sendingMerged = 0;
        int inFlight = 0; // released and not answered yet
        QDateTime retryAt;
        std::optional<Backoff> backoff; // made at the first answer
    };
    bool MaySend(const Lane& lane, const QDateTime& now) const;
    AlertMessage Release(Lane& lane, const QDateTime& now);

    Policy pPolicy;
    Backoff::Random pRandom;
    std::map<Channel, Lane> pLanes;
};

} // namespace alerts
