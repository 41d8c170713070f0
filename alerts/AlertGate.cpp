// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts/AlertGate.h"

namespace alerts {

bool AlertGate::InQuietHours(const QTime& local, const QTime& from, const QTime& to) {
    if (!from.isValid() || !to.isValid() || from == to)
        return false;
    if (from < to)
        return local >= from && local < to;
    return local >= from || local < to; // across midnight
}

bool AlertGate::Quiet(const QDateTime& now) const {
    if (!pPolicy.quietFrom || !pPolicy.quietTo)
        return false;
    return InQuietHours(now.toLocalTime().time(), *pPolicy.quietFrom, *pPolicy.quietTo);
}

bool AlertGate::MaySend(const Lane& lane, const QDateTime& now) const {
    if (lane.retryAt.isValid() && now < lane.retryAt)
        return false;
    if (!lane.limited)
        return true;
    if (Quiet(now))
        return false;
    return !lane.lastSent.isValid() || pPolicy.rateSeconds <= 0 ||
           lane.lastSent.msecsTo(now) >= qint64(pPolicy.rateSeconds) * 1000;
}

AlertMessage AlertGate::Release(Lane& lane, const QDateTime& now) {
    lane.sending = lane.pending;
    lane.sendingMerged = lane.merged;
    ++lane.inFlight;
    lane.retryAt = QDateTime();
    AlertMessage message = *lane.pending;
    message.heldBack = lane.merged;
    if (lane.merged > 0)
        message.text += QStringLiteral(" (%1 earlier message%2 held back.)")
                            .arg(lane.merged)
                            .arg(lane.merged == 1 ? QString() : QStringLiteral("s"));
    lane.pending.reset();
    lane.merged = 0;
    lane.lastSent = now;
    return message;
}

std::optional<AlertMessage> AlertGate::Offer(Channel channel, const AlertMessage& message,
                                             const QDateTime& now, bool limited) {
    Lane& lane = pLanes[channel];
    lane.limited = limited;
    if (lane.pending)
        ++lane.merged;
    lane.pending = message;
    if (!MaySend(lane, now))
        return std::nullopt;
    return Release(lane, now);
}

void AlertGate::Answered(Channel channel, bool ok, const QDateTime& now) {
    const auto found = pLanes.find(channel);
    if (found == pLanes.end() || found->second.inFlight == 0)
        return; // cleared meanwhile
    Lane& lane = found->second;
    --lane.inFlight;
    if (!lane.backoff)
        lane.backoff.emplace(RetryPolicy(), pRandom);
    if (ok) {
        lane.backoff->Succeeded();
        lane.lastDelivered = lane.lastSent;
        return;
    }
    // Not delivered: it does not count for the rate limit.
    lane.lastSent = lane.lastDelivered;
    lane.retryAt = now.addMSecs(lane.backoff->Failed());
    if (lane.pending) {
        lane.merged += 1 + lane.sendingMerged; // a newer message replaces it
    } else if (lane.inFlight == 0 && lane.sending) {
        lane.pending = lane.sending; // offered again, with what it had merged
        lane.merged = lane.sendingMerged;
    }
    lane.sending.reset();
}

QList<QPair<Channel, AlertMessage>> AlertGate::Due(const QDateTime& now) {
    QList<QPair<Channel, AlertMessage>> due;
    for (auto& [channel, lane] : pLanes)
        if (lane.pending && MaySend(lane, now))
            due.append({channel, Release(lane, now)});
    return due;
}

int AlertGate::Held(Channel channel) const {
    const auto found = pLanes.find(channel);
    if (found == pLanes.end() || !found->second.pending)
        return 0;
    return found->second.merged + 1;
}

} // namespace alerts
