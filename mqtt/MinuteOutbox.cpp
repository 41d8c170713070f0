// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/MinuteOutbox.h"

#include "history/HistoryRows.h"
#include "mqtt/MqttClient.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace {

QJsonValue Optional(const std::optional<double>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

MinuteOutbox::MinuteOutbox(MqttClient& client, const QString& topic, const QString& historyPath,
                           const QString& stationId, QObject* parent)
    : QObject(parent), pClient(client), pTopic(topic), pHistoryPath(historyPath),
      pStationId(stationId) {
    QFile mark(MarkPath(historyPath));
    if (mark.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const qint64 t = mark.read(32).trimmed().toLongLong(&ok);
        if (ok)
            pAcked = t;
    }
    connect(&pClient, &MqttClient::connected, this, &MinuteOutbox::Connected);
    connect(&pClient, &MqttClient::published, this, &MinuteOutbox::Published);
    pPoll.setInterval(PollMs);
    connect(&pPoll, &QTimer::timeout, this, &MinuteOutbox::Pump);
    pPoll.start();
    Connected();
}

MinuteOutbox::~MinuteOutbox() = default;

QString MinuteOutbox::MarkPath(const QString& historyPath) {
    return historyPath + QStringLiteral(".minutes-sent");
}

QByteArray MinuteOutbox::Payload(const MinuteRow& row, const QString& stationId) {
    const WindSummary& m = row.summary;
    QJsonObject o{
        {QStringLiteral("station"), stationId},
        {QStringLiteral("t"), QDateTime::fromSecsSinceEpoch(row.t, Qt::UTC).toString(Qt::ISODate)},
        {QStringLiteral("mean"), Optional(m.mean)},
        {QStringLiteral("gust"), Optional(m.gust)},
        {QStringLiteral("lull"), Optional(m.lull)},
        {QStringLiteral("max"), Optional(m.max)},
        {QStringLiteral("min"), Optional(m.min)},
        {QStringLiteral("direction"), Optional(m.direction)},
        {QStringLiteral("steadiness"), Optional(m.steadiness)},
        {QStringLiteral("readings"), m.readings},
        {QStringLiteral("suspect_seconds"), row.suspectSeconds},
        {QStringLiteral("failed_seconds"), row.failedSeconds},
    };
    // The sums let a reader work out the deviation, turbulence and power of any span.
    if (row.sums) {
        o.insert(QStringLiteral("good_seconds"), row.sums->seconds);
        o.insert(QStringLiteral("sum_speed"), row.sums->sum);
        o.insert(QStringLiteral("sum_speed2"), row.sums->sum2);
        o.insert(QStringLiteral("sum_speed3"), row.sums->sum3);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void MinuteOutbox::Connected() {
    // A new session: whatever was in flight may be lost; it goes again from the mark.
    pInFlight.clear();
    pSentUpTo =
        pAcked ? *pAcked : platform::clock().NowUtc().toSecsSinceEpoch() - FirstBacklogSeconds - 1;
    Pump();
}

void MinuteOutbox::Pump() {
    if (pClient.CurrentState() != MqttClient::State::Connected || int(pInFlight.size()) >= InFlight)
        return;
    if (!pStore.IsOpen() && !pStore.Open(pHistoryPath, false, false).Ok())
        return;
    std::vector<MinuteRow> rows;
    const std::size_t room = std::size_t(InFlight) - pInFlight.size();
    // Rows come oldest first; a day at a time keeps one read small after a long outage.
    const std::optional<qint64> oldest = pStore.OldestMinute();
    if (!oldest)
        return;
    for (qint64 from = std::max(pSentUpTo + 1, *oldest);
         rows.size() < room && from <= platform::clock().NowUtc().toSecsSinceEpoch();
         from += 24 * 3600) {
        const bool read = pStore.ForEachMinute(from, from + 24 * 3600, [&](const MinuteRow& r) {
            if (rows.size() < room)
                rows.push_back(r);
        });
        if (!read) {
            pStore.Close();
            return;
        }
    }
    for (const MinuteRow& row : rows) {
        int mid = 0;
        if (!pClient.Publish(pTopic, Payload(row, pStationId), 1, false, &mid))
            return;
        pInFlight.push_back({mid, row.t, false});
        pSentUpTo = row.t;
    }
}

void MinuteOutbox::Published(int mid) {
    bool moved = false;
    for (Sent& sent : pInFlight)
        if (sent.mid == mid)
            sent.acked = true;
    while (!pInFlight.empty() && pInFlight.front().acked) {
        pAcked = pInFlight.front().t;
        pInFlight.pop_front();
        moved = true;
    }
    if (moved)
        SaveMark();
    Pump();
}

void MinuteOutbox::SaveMark() {
    QSaveFile file(MarkPath(pHistoryPath));
    const QByteArray text = QByteArray::number(*pAcked) + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}
