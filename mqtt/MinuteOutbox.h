// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/HistoryStore.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <optional>

class MqttClient;
struct MinuteRow;

// The history's finished minute rows, with their counts and sums, published on
// `<base>/minute` at QoS 1, oldest first: the history is the outbox. It remembers the newest
// row the broker acknowledged (in a small file beside the history), so after a broker or
// network outage, or a restart of the program, it sends what the broker missed and nothing it
// already took. A few rows are in flight at once; the mark moves only over rows acknowledged
// in order, so a row lost in a broken connection is sent again.
class MinuteOutbox : public QObject {
    Q_OBJECT
public:
    static constexpr int InFlight = 16;
    // The first start (no mark yet) sends the last day's rows, not the whole history.
    static constexpr qint64 FirstBacklogSeconds = 24 * 3600;
    static constexpr int PollMs = 5000;

    MinuteOutbox(MqttClient& client, const QString& topic, const QString& historyPath,
                 const QString& stationId, QObject* parent = nullptr);
    ~MinuteOutbox() override;

    // Sends what is due now (called on connecting, on acknowledgements and every PollMs).
    void Pump();
    // The start of the newest row the broker acknowledged in order; none yet.
    std::optional<qint64> Acknowledged() const { return pAcked; }
    // The file that keeps it.
    static QString MarkPath(const QString& historyPath);
    // One row as the broker carries it (compact JSON).
    static QByteArray Payload(const MinuteRow& row, const QString& stationId);

private:
    void Connected();
    void Published(int mid);
    void SaveMark();

    MqttClient& pClient;
    QString pTopic;
    QString pHistoryPath;
    QString pStationId;
    HistoryStore pStore;
    std::optional<qint64> pAcked;
    qint64 pSentUpTo = 0; // the newest row sent on this connection
    struct Sent {
        int mid = 0;
        qint64 t = 0;
        bool acked = false;
    };
    std::deque<Sent> pInFlight;
    QTimer pPoll;
};
