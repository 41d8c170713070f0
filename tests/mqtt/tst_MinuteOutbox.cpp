// SPDX-License-Identifier: GPL-3.0-or-later
// The history as the outbox of its minute rows, against a real Mosquitto broker watched by
// mosquitto_sub: the rows in order with their counts and sums, nothing lost or sent twice
// across a network outage (a relay the test cuts) and across a restart of the program, and
// the first start sending only the last day.
#include "BrokerRig.h"
#include "ChildProfile.h"
#include "TcpRelay.h"

#include "history/HistoryRows.h"
#include "history/HistoryStore.h"
#include "mqtt/MinuteOutbox.h"
#include "mqtt/MqttClient.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

const QString kTopic = QStringLiteral("ventaro-test/abc123/minute");

// A minute of steady wind at `mps` from `first`, with one suspect second.
MinuteRow Minute(qint64 first, double mps) {
    QVector<WindSecond> seconds;
    for (qint64 t = first; t < first + 60; ++t) {
        WindSecond s;
        s.t = t;
        s.Add(mps + (t % 3) * 0.5, 200);
        if (t == first + 7)
            s.qc.speed = wind::QcFlag::Suspect;
        seconds.append(s);
    }
    return MinuteRow::Of(first, seconds);
}

bool WriteMinutes(const QString& path, const QList<qint64>& starts) {
    HistoryStore store;
    if (!store.Open(path, true, false).Ok())
        return false;
    HistoryBatch batch;
    for (const qint64 t : starts)
        batch.minutes.append(Minute(t, 3.0 + double(t % 600) / 60.0));
    return store.Write(batch).Ok();
}

// The rows' starts as the subscriber saw them, in order.
QList<qint64> Seen(const Subscriber& sub) {
    QList<qint64> starts;
    for (const QByteArray& payload : sub.Payloads(kTopic))
        starts << QDateTime::fromString(
                      QJsonDocument::fromJson(payload).object().value("t").toString(), Qt::ISODate)
                      .toSecsSinceEpoch();
    return starts;
}

} // namespace

class TestMinuteOutbox : public QObject {
    Q_OBJECT

private slots:
    void inOrderOnceAcrossOutageAndRestart() {
        QTemporaryDir folder;
        LocalBroker broker(folder.path());
        QVERIFY(broker.Start());
        Subscriber sub(broker.port(), kTopic);
        QVERIFY(sub.Ready(broker.port()));
        TcpRelay relay(broker.port());
        QVERIFY(relay.Listen());

        const QString path = folder.filePath(QStringLiteral("history.sqlite"));
        const qint64 now = QDateTime::currentSecsSinceEpoch() / 60 * 60;
        // Two days ago (older than a first start sends), then the last minutes.
        QList<qint64> first = {now - 2 * 86400};
        for (int i = 20; i >= 16; --i)
            first << now - i * 60;
        QVERIFY(WriteMinutes(path, first));

        MqttConfig config;
        config.host = QStringLiteral("127.0.0.1");
        config.port = relay.Port();
        config.firstRetryMs = 200;
        auto client = std::make_unique<MqttClient>();
        auto box = std::make_unique<MinuteOutbox>(*client, kTopic, path, "abc123");
        client->Start(config);
        const QList<qint64> recent = first.mid(1);
        QTRY_COMPARE_WITH_TIMEOUT(Seen(sub), recent, 10000);
        QTRY_COMPARE(box->Acknowledged().value_or(0), recent.last());

        // What a row carries: its figures, counts and sums.
        const QJsonObject row = QJsonDocument::fromJson(sub.Payloads(kTopic).first()).object();
        QCOMPARE(row.value("station").toString(), QStringLiteral("abc123"));
        QCOMPARE(row.value("readings").toInt(), 60);
        QCOMPARE(row.value("suspect_seconds").toInt(), 1);
        QCOMPARE(row.value("good_seconds").toInt(), 60);
        const MinuteRow expected =
            Minute(recent.first(), 3.0 + double(recent.first() % 600) / 60.0);
        QCOMPARE(row.value("sum_speed").toDouble(), expected.sums->sum);
        QCOMPARE(row.value("sum_speed3").toDouble(), expected.sums->sum3);
        QCOMPARE(row.value("gust").toDouble(), *expected.summary.gust);
        QCOMPARE(sub.messages().constLast().qos, 1);

        // The network goes; rows keep coming; the broker gets them when it is back.
        relay.Cut();
        QTRY_VERIFY(client->CurrentState() != MqttClient::State::Connected);
        const QList<qint64> during = {now - 15 * 60, now - 14 * 60, now - 13 * 60};
        QVERIFY(WriteMinutes(path, during));
        box->Pump();
        QVERIFY(relay.Listen());
        QTRY_COMPARE_WITH_TIMEOUT(Seen(sub), recent + during, 15000);
        QTRY_COMPARE(box->Acknowledged().value_or(0), during.last());

        // The program restarts: what the broker took is not sent again.
        box.reset();
        client.reset();
        QCOMPARE(ReadAll(MinuteOutbox::MarkPath(path)).trimmed(),
                 QByteArray::number(during.last()));
        const QList<qint64> after = {now - 12 * 60};
        QVERIFY(WriteMinutes(path, after));
        client = std::make_unique<MqttClient>();
        box = std::make_unique<MinuteOutbox>(*client, kTopic, path, "abc123");
        client->Start(config);
        QTRY_COMPARE_WITH_TIMEOUT(Seen(sub), recent + during + after, 10000);
        QTRY_COMPARE(box->Acknowledged().value_or(0), after.last());
        QCOMPARE(Seen(sub), recent + during + after);
    }
};

QTEST_GUILESS_MAIN(TestMinuteOutbox)
#include "tst_MinuteOutbox.moc"
