// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "alerts/AlertMessage.h"
#include "alerts/AlertRule.h"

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
// word (an "all clear" is never lost), never a stream. Plain code: time is given.
class AlertGate {
public:
    struct Policy {
        int rateSeconds = 600;          // at most one message per channel in this time; 0: no limit
        std::optional<QTime> quietFrom; // local time; both set: quiet from..to (may cross
        std::optional<QTime> quietTo;   // midnight); equal: never quiet
    };

    void SetPolicy(const Policy& policy) { pPolicy = policy; }
    const Policy& CurrentPolicy() const { return pPolicy; }
    bool Quiet(const QDateTime& now) const;
    static bool InQuietHours(const QTime& local, const QTime& from, const QTime& to);

    // The message to send now, or nullopt when it is held.
    std::optional<AlertMessage> Offer(Channel channel, const AlertMessage& message,
                                      const QDateTime& now);
    // Held messages whose time has come, to send now.
    QList<QPair<Channel, AlertMessage>> Due(const QDateTime& now);
    int Held(Channel channel) const;
    void Clear() { lanes.clear(); }

private:
    struct Lane {
        QDateTime lastSent;
        std::optional<AlertMessage> pending;
        int merged = 0;
    };
    bool MaySend(const Lane& lane, const QDateTime& now) const;
    AlertMessage Release(Lane& lane, const QDateTime& now);

    Policy pPolicy;
    std::map<Channel, Lane> lanes;
};

} // namespace alerts
