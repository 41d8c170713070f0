// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "mqtt/MqttConfig.h"
#include "output/Backoff.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class QSocketNotifier;

// One persistent MQTT 3.1.1 connection through libmosquitto, driven from the event loop of the
// thread that owns the object: the socket through QSocketNotifiers, keep-alive on a timer.
// Each attempt's blocking part (the name lookup inside mosquitto_connect_async, which also
// starts TCP and TLS) runs on a short-lived thread of its own, so a slow resolver never
// freezes the caller's thread; the attempt comes back queued. A deadline bounds every attempt
// (a broker that accepts TCP and never answers, a TLS handshake that stalls), and failures are
// retried after growing waits (output/Backoff). Note that libmosquitto ignores SIGPIPE for the
// whole process.
class MqttClient : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Connecting, Connected, Waiting };

    explicit MqttClient(QObject* parent = nullptr);
    // An orderly stop (see Stop()).
    ~MqttClient() override;

    // Starts connecting (again) with `config`; any earlier connection is stopped first.
    void Start(const MqttConfig& config);
    // Publishes "offline" on the availability topic, disconnects, and makes no more attempts.
    void Stop();

    // Sends at once while connected; false (nothing kept) otherwise. Retained publishes and the
    // re-publishing after each `connected()` carry the state across outages, so nothing queues.
    // `mid`, when given, receives the message's id, which published() names once the broker
    // acknowledged it (QoS 1).
    bool Publish(const QString& topic, const QByteArray& payload, int qos, bool retain,
                 int* mid = nullptr);
    // Subscribes now when connected and again after every reconnect.
    void Subscribe(const QString& topic, int qos);

    State CurrentState() const { return pState; }
    // The state in words: "off", "connecting", "connected", or why the last attempt failed
    // ("refused: bad user or password", "refused: not authorised", "TLS failed: ...",
    // "no answer", ...).
    QString StateText() const { return pStateText; }
    // Attempts made since start().
    int Attempts() const { return pAttempts; }
    // The wait before the next attempt while Waiting.
    int RetryDelayMs() const { return pRetry.interval(); }

signals:
    // A session began: whatever must be retained is to be published again now.
    void connected();
    void stateChanged(const QString& text);
    // Each attempt's outcome, as stateText() gives it.
    void attemptFinished(bool ok, const QString& text);
    void messageReceived(const QString& topic, const QByteArray& payload);
    // The broker acknowledged the message `mid` (QoS 1 and 2; QoS 0 as soon as it was sent).
    void published(int mid);

private:
    struct Attempt;

    void BeginAttempt();
    void AttemptReady(const std::shared_ptr<Attempt>& attempt);
    void OnReadable();
    void OnWritable();
    void OnMisc();
    void OnDeadline();
    // Looks at what libmosquitto's callbacks recorded during the last call into it.
    void AfterIo(int rc);
    void UpdateWriteInterest();
    void EndSession(const QString& why);
    void CloseAttempt();
    void SetState(State state, const QString& text);
    QString FailureText(int rc) const;

    MqttConfig pConfig;
    QStringList pSubscriptions;
    QList<int> pSubscriptionQos;
    std::shared_ptr<Attempt> pAttempt;
    std::unique_ptr<QSocketNotifier> pRead;
    std::unique_ptr<QSocketNotifier> pWrite;
    bool pTcpUp = false;
    bool pSessionUp = false;
    bool pRunning = false;
    quint64 pGeneration = 0; // changes at every start, stop and session end: guards re-entry
    int pAttempts = 0;
    Backoff pBackoff{Backoff::Policy{}};
    State pState = State::Stopped;
    QString pStateText = QStringLiteral("off");
    QTimer pRetry;
    QTimer pDeadline;
    QTimer pMisc;
};
