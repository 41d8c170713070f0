// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/MqttClient.h"

#include <QFile>
#include <QMetaObject>
#include <QSocketNotifier>

#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

// Exported by libmosquitto 2.0 (symbol version MOSQ_1.7) but missing from its header: the TLS
// session, whose handshake state tells whether the socket must be watched for writing.
extern "C" void* mosquitto_ssl_get(struct mosquitto* mosq);

namespace {

constexpr int kMaxQueuedMessages = 32; // received messages kept between two loop calls
constexpr int kMaxMessageBytes = 4096; // longer payloads are cut (only short ones are awaited)
constexpr int kMaxErrorTextLength = 200;

void InitLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// What libmosquitto's callbacks report during one call into it; read right after the call.
struct Events {
    std::mutex logMutex; // log lines also come from the connecting thread
    QString lastError;
    QString tlsProblem; // why the broker's certificate was refused
    int connack = -1;
    bool disconnected = false;
    std::deque<std::pair<QString, QByteArray>> messages;
    // Message ids the broker acknowledged (QoS 1: its PUBACK).
    std::deque<int> published;
};

void OnConnect(mosquitto*, void* events, int rc) {
    static_cast<Events*>(events)->connack = rc;
}

void OnDisconnect(mosquitto*, void* events, int) {
    static_cast<Events*>(events)->disconnected = true;
}

void OnMessage(mosquitto*, void* events, const mosquitto_message* message) {
    auto* e = static_cast<Events*>(events);
    if (!message || !message->topic ||
        e->messages.size() >= static_cast<std::size_t>(kMaxQueuedMessages))
        return;
    const int length = std::min(std::max(message->payloadlen, 0), kMaxMessageBytes);
    e->messages.emplace_back(QString::fromUtf8(message->topic),
                             QByteArray(static_cast<const char*>(message->payload), length));
}

void OnPublish(mosquitto*, void* events, int mid) {
    auto* e = static_cast<Events*>(events);
    // Bounded: a caller keeps few messages in flight; ids beyond are never waited for.
    if (e->published.size() < 4096)
        e->published.push_back(mid);
}

// Only errors are kept, for the words of a failed attempt. libmosquitto never logs passwords.
void OnLog(mosquitto*, void* events, int level, const char* text) {
    if (level != MOSQ_LOG_ERR || !text)
        return;
    auto* e = static_cast<Events*>(events);
    std::lock_guard<std::mutex> lock(e->logMutex);
    e->lastError = QString::fromUtf8(text).left(kMaxErrorTextLength);
}

QString ConnackText(int rc) {
    switch (rc) {
    case 1:
        return QStringLiteral("refused: protocol version not accepted");
    case 2:
        return QStringLiteral("refused: client name not accepted");
    case 3:
        return QStringLiteral("refused: broker unavailable");
    case 4:
        return QStringLiteral("refused: bad user or password");
    case 5:
        return QStringLiteral("refused: not authorised");
    default:
        return QStringLiteral("refused (code %1)").arg(rc);
    }
}

// "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed" -> the last part.
QString OpenSslReason(const QString& line) {
    const qsizetype cut = line.lastIndexOf(QLatin1Char(':'));
    return (cut >= 0 ? line.mid(cut + 1) : line).trimmed();
}

bool IsAddress(const std::string& host) {
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

} // namespace

// One connection attempt and, once it succeeds, its session. Shared with the thread that makes
// the connection; whichever lets go last destroys the libmosquitto object.
struct MqttClient::Attempt {
    std::mutex mutex;
    bool abandoned = false;            // the client no longer wants it: do not report back
    std::atomic<bool> finished{false}; // the connecting thread is done with it
    mosquitto* mosq = nullptr;
    int connectRc = MOSQ_ERR_SUCCESS;
    int connectErrno = 0;
    int lastErrno = 0;
    Events events;
    std::string host; // the name the broker's certificate must carry

    // OpenSSL's check of each certificate of the broker's chain: the chain must lead to a
    // trusted CA, and the broker's own certificate must name the host we asked for. The reason
    // of a refusal is kept for the words of the failed attempt.
    static int VerifyPeer(int ok, X509_STORE_CTX* store) {
        auto* ssl = static_cast<SSL*>(
            X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
        auto* self =
            ssl ? static_cast<Attempt*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl))) : nullptr;
        if (!self)
            return 0;
        QString problem;
        if (!ok) {
            problem =
                QString::fromUtf8(X509_verify_cert_error_string(X509_STORE_CTX_get_error(store)));
        } else if (X509_STORE_CTX_get_error_depth(store) == 0) {
            X509* cert = X509_STORE_CTX_get_current_cert(store);
            const int match =
                IsAddress(self->host)
                    ? X509_check_ip_asc(cert, self->host.c_str(), 0)
                    : X509_check_host(cert, self->host.data(), self->host.size(), 0, nullptr);
            if (match != 1) {
                X509_STORE_CTX_set_error(store, X509_V_ERR_HOSTNAME_MISMATCH);
                problem = QStringLiteral("hostname mismatch");
            }
        }
        if (problem.isEmpty())
            return 1;
        std::lock_guard<std::mutex> lock(self->events.logMutex);
        if (self->events.tlsProblem.isEmpty())
            self->events.tlsProblem = problem;
        return 0;
    }

    // Our own TLS context, so that the checks and their reasons are ours: the CA file or the
    // system's certificates, TLS 1.2 at least, the peer verified with VerifyPeer.
    int SetUpTls(const MqttConfig& c) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
        if (!ctx)
            return MOSQ_ERR_TLS;
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        const bool loaded = c.caFile.isEmpty()
                                ? SSL_CTX_set_default_verify_paths(ctx) == 1
                                : SSL_CTX_load_verify_locations(
                                      ctx, QFile::encodeName(c.caFile).constData(), nullptr) == 1;
        if (!loaded) {
            SSL_CTX_free(ctx);
            std::lock_guard<std::mutex> lock(events.logMutex);
            events.tlsProblem = c.caFile.isEmpty()
                                    ? QStringLiteral("the system's certificates cannot be read")
                                    : QStringLiteral("the CA file cannot be read");
            return MOSQ_ERR_TLS;
        }
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, VerifyPeer);
        SSL_CTX_set_app_data(ctx, this);
        host = c.host.toStdString();
        mosquitto_int_option(mosq, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0);
        const int rc = mosquitto_void_option(mosq, MOSQ_OPT_SSL_CTX, ctx);
        SSL_CTX_free(ctx); // libmosquitto holds its own reference
        return rc;
    }

    ~Attempt() {
        if (mosq)
            mosquitto_destroy(mosq);
    }

    // Runs on the connecting thread: everything up to the non-blocking connect, which includes
    // the name lookup (a blocking getaddrinfo inside libmosquitto).
    void Connect(const MqttConfig& c) {
        mosq = mosquitto_new(c.clientId.isEmpty() ? nullptr : c.clientId.toUtf8().constData(), true,
                             &events);
        if (!mosq) {
            connectRc = MOSQ_ERR_NOMEM;
            return;
        }
        mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        mosquitto_connect_callback_set(mosq, OnConnect);
        mosquitto_disconnect_callback_set(mosq, OnDisconnect);
        mosquitto_message_callback_set(mosq, OnMessage);
        mosquitto_publish_callback_set(mosq, OnPublish);
        mosquitto_log_callback_set(mosq, OnLog);
        int rc = MOSQ_ERR_SUCCESS;
        if (!c.user.isEmpty())
            rc = mosquitto_username_pw_set(mosq, c.user.toUtf8().constData(),
                                           c.password.isEmpty() ? nullptr
                                                                : c.password.toUtf8().constData());
        if (rc == MOSQ_ERR_SUCCESS && !c.availabilityTopic.isEmpty())
            rc = mosquitto_will_set(mosq, c.availabilityTopic.toUtf8().constData(), 7, "offline", 1,
                                    true);
        if (rc == MOSQ_ERR_SUCCESS && c.tls)
            rc = SetUpTls(c);
        if (rc == MOSQ_ERR_SUCCESS) {
            errno = 0;
            rc = mosquitto_connect_async(mosq, c.host.toUtf8().constData(), c.port,
                                         c.keepAliveSeconds);
            connectErrno = errno;
        }
        connectRc = rc;
    }
};

MqttClient::MqttClient(QObject* parent) : QObject(parent) {
    pRetry.setSingleShot(true);
    pDeadline.setSingleShot(true);
    pMisc.setInterval(1000);
    connect(&pRetry, &QTimer::timeout, this, &MqttClient::BeginAttempt);
    connect(&pDeadline, &QTimer::timeout, this, &MqttClient::OnDeadline);
    connect(&pMisc, &QTimer::timeout, this, &MqttClient::OnMisc);
}

MqttClient::~MqttClient() {
    // Orderly, but silent: whoever listened may be half destroyed by now.
    blockSignals(true);
    Stop();
}

void MqttClient::Start(const MqttConfig& config) {
    Stop();
    pConfig = config;
    pConfig.firstRetryMs = std::max(config.firstRetryMs, 10);
    pConfig.maxRetryMs = std::max(config.maxRetryMs, pConfig.firstRetryMs);
    pConfig.connectTimeoutMs = std::max(config.connectTimeoutMs, 100);
    pRunning = true;
    pAttempts = 0;
    pBackoff = Backoff({pConfig.firstRetryMs, pConfig.maxRetryMs, config.retryJitter});
    BeginAttempt();
}

void MqttClient::Stop() {
    ++pGeneration;
    const bool wasRunning = pRunning;
    pRunning = false;
    pRetry.stop();
    if (pSessionUp && pAttempt && pAttempt->mosq) {
        mosquitto* mosq = pAttempt->mosq;
        if (!pConfig.availabilityTopic.isEmpty())
            mosquitto_publish(mosq, nullptr, pConfig.availabilityTopic.toUtf8().constData(), 7,
                              "offline", 1, true);
        // Written at once on a healthy socket; otherwise the broker's copy of the will says
        // the same when the socket closes.
        mosquitto_disconnect(mosq);
    }
    CloseAttempt();
    if (wasRunning || pState != State::Stopped)
        SetState(State::Stopped, QStringLiteral("off"));
}

bool MqttClient::Publish(const QString& topic, const QByteArray& payload, int qos, bool retain,
                         int* mid) {
    if (!pSessionUp || !pAttempt || !pAttempt->mosq)
        return false;
    const int rc =
        mosquitto_publish(pAttempt->mosq, mid, topic.toUtf8().constData(),
                          static_cast<int>(payload.size()), payload.constData(), qos, retain);
    UpdateWriteInterest();
    return rc == MOSQ_ERR_SUCCESS;
}

void MqttClient::Subscribe(const QString& topic, int qos) {
    if (!pSubscriptions.contains(topic)) {
        pSubscriptions << topic;
        pSubscriptionQos << qos;
    }
    if (pSessionUp && pAttempt && pAttempt->mosq) {
        mosquitto_subscribe(pAttempt->mosq, nullptr, topic.toUtf8().constData(), qos);
        UpdateWriteInterest();
    }
}

void MqttClient::BeginAttempt() {
    if (!pRunning)
        return;
    if (pAttempt && !pAttempt->finished) {
        // The thread of an abandoned attempt is still stuck in the name lookup: wait for it
        // rather than pile up threads behind a dead resolver.
        pRetry.start(pConfig.firstRetryMs);
        return;
    }
    CloseAttempt();
    InitLibraryOnce();
    ++pAttempts;
    SetState(State::Connecting, QStringLiteral("connecting"));
    auto attempt = std::make_shared<Attempt>();
    pAttempt = attempt;
    pDeadline.start(pConfig.connectTimeoutMs);
    const MqttConfig config = pConfig;
    try {
        std::thread([attempt, config, client = this] {
            attempt->Connect(config);
            std::lock_guard<std::mutex> lock(attempt->mutex);
            attempt->finished = true;
            // The client sets `abandoned` under this lock before it goes away, so it is alive
            // while the call is queued; a queued call to a deleted object is dropped.
            if (!attempt->abandoned)
                QMetaObject::invokeMethod(
                    client, [client, attempt] { client->AttemptReady(attempt); },
                    Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error&) {
        attempt->finished = true;
        EndSession(QStringLiteral("no answer (cannot start a thread)"));
    }
}

void MqttClient::AttemptReady(const std::shared_ptr<Attempt>& attempt) {
    if (attempt != pAttempt || !pRunning)
        return;
    if (attempt->connectRc != MOSQ_ERR_SUCCESS) {
        EndSession(FailureText(attempt->connectRc));
        return;
    }
    const int fd = mosquitto_socket(attempt->mosq);
    if (fd < 0) {
        EndSession(QStringLiteral("no answer"));
        return;
    }
    pTcpUp = false;
    pRead = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    pWrite = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(pRead.get(), &QSocketNotifier::activated, this, &MqttClient::OnReadable);
    connect(pWrite.get(), &QSocketNotifier::activated, this, &MqttClient::OnWritable);
    UpdateWriteInterest(); // on until TCP is up: a finished connect shows as writable
}

void MqttClient::OnReadable() {
    if (!pAttempt || !pAttempt->mosq)
        return;
    errno = 0;
    const int rc = mosquitto_loop_read(pAttempt->mosq, 1);
    pAttempt->lastErrno = errno;
    AfterIo(rc);
}

void MqttClient::OnWritable() {
    if (!pAttempt || !pAttempt->mosq)
        return;
    pTcpUp = true;
    int rc = MOSQ_ERR_SUCCESS;
    errno = 0;
    if (!pSessionUp) {
        // During the TLS handshake only the read call drives it (it returns at once when
        // there is nothing to read); on plain TCP it shows a refused connect.
        rc = mosquitto_loop_read(pAttempt->mosq, 1);
        pAttempt->lastErrno = errno;
    }
    if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(pAttempt->mosq) >= 0) {
        errno = 0;
        rc = mosquitto_loop_write(pAttempt->mosq, 1);
        if (rc != MOSQ_ERR_SUCCESS)
            pAttempt->lastErrno = errno;
    }
    AfterIo(rc);
}

void MqttClient::OnMisc() {
    if (!pAttempt || !pAttempt->mosq)
        return;
    AfterIo(mosquitto_loop_misc(pAttempt->mosq));
}

void MqttClient::OnDeadline() {
    if (pRunning && !pSessionUp)
        EndSession(QStringLiteral("no answer"));
}

void MqttClient::AfterIo(int rc) {
    const std::shared_ptr<Attempt> attempt = pAttempt;
    if (!attempt || !attempt->mosq)
        return;
    Events& events = attempt->events;
    const quint64 generation = pGeneration;

    if (!pSessionUp && events.connack == 0) {
        pSessionUp = true;
        pDeadline.stop();
        pBackoff.Succeeded();
        pMisc.start();
        if (!pConfig.availabilityTopic.isEmpty())
            mosquitto_publish(attempt->mosq, nullptr,
                              pConfig.availabilityTopic.toUtf8().constData(), 6, "online", 1, true);
        for (qsizetype i = 0; i < pSubscriptions.size(); ++i)
            mosquitto_subscribe(attempt->mosq, nullptr, pSubscriptions[i].toUtf8().constData(),
                                pSubscriptionQos[i]);
        SetState(State::Connected, QStringLiteral("connected"));
        if (generation != pGeneration)
            return;
        emit attemptFinished(true, pStateText);
        if (generation != pGeneration)
            return;
        emit connected();
        if (generation != pGeneration || !pAttempt || !pAttempt->mosq)
            return;
    }

    while (!events.published.empty()) {
        const int mid = events.published.front();
        events.published.pop_front();
        emit published(mid);
        if (generation != pGeneration || !pAttempt || !pAttempt->mosq)
            return;
    }

    while (!events.messages.empty()) {
        const auto message = std::move(events.messages.front());
        events.messages.pop_front();
        emit messageReceived(message.first, message.second);
        if (generation != pGeneration || !pAttempt || !pAttempt->mosq)
            return;
    }

    if (mosquitto_socket(attempt->mosq) < 0 || events.disconnected ||
        (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN)) {
        EndSession(pSessionUp ? QStringLiteral("connection lost") : FailureText(rc));
        return;
    }
    UpdateWriteInterest();
}

void MqttClient::UpdateWriteInterest() {
    if (!pWrite || !pAttempt || !pAttempt->mosq)
        return;
    bool want = !pTcpUp;
    if (pTcpUp) {
        auto* ssl = pConfig.tls ? static_cast<SSL*>(mosquitto_ssl_get(pAttempt->mosq)) : nullptr;
        // While the handshake waits for the broker, libmosquitto still says it wants to write;
        // a writable socket would then wake us without end.
        if (ssl && !SSL_is_init_finished(ssl))
            want = SSL_want_write(ssl);
        else
            want = mosquitto_want_write(pAttempt->mosq);
    }
    pWrite->setEnabled(want);
}

QString MqttClient::FailureText(int rc) const {
    const Attempt& a = *pAttempt;
    if (a.events.connack > 0)
        return ConnackText(a.events.connack);
    QString logged;
    {
        std::lock_guard<std::mutex> lock(const_cast<Attempt&>(a).events.logMutex);
        logged = a.events.lastError;
    }
    if (rc == MOSQ_ERR_EAI)
        return QStringLiteral("broker name not found");
    if (pConfig.tls) {
        QString problem;
        {
            std::lock_guard<std::mutex> lock(const_cast<Attempt&>(a).events.logMutex);
            problem = a.events.tlsProblem;
        }
        if (!problem.isEmpty())
            return QStringLiteral("TLS failed: ") + problem;
        if (rc == MOSQ_ERR_TLS)
            return QStringLiteral("TLS failed: ") +
                   (logged.isEmpty() ? QStringLiteral("handshake refused") : OpenSslReason(logged));
    }
    const int err = a.connectRc != MOSQ_ERR_SUCCESS ? a.connectErrno : a.lastErrno;
    if (err == ECONNREFUSED)
        return QStringLiteral("no broker at %1:%2 (connection refused)")
            .arg(pConfig.host)
            .arg(pConfig.port);
    if (err == EHOSTUNREACH || err == ENETUNREACH)
        return QStringLiteral("no route to %1").arg(pConfig.host);
    if (rc == MOSQ_ERR_INVAL)
        return QStringLiteral("settings not accepted by the MQTT library");
    return QStringLiteral("no answer");
}

void MqttClient::EndSession(const QString& why) {
    const bool wasUp = pSessionUp;
    CloseAttempt();
    ++pGeneration;
    if (!pRunning)
        return;
    const quint64 generation = pGeneration;
    // After a lost session the first wait is the shortest (the success reset the streak);
    // every failed attempt doubles the next.
    pRetry.start(int(std::min<qint64>(pBackoff.Failed(), std::numeric_limits<int>::max())));
    SetState(State::Waiting, why);
    if (generation == pGeneration && !wasUp)
        emit attemptFinished(false, why);
}

void MqttClient::CloseAttempt() {
    pDeadline.stop();
    pMisc.stop();
    // The notifiers may be the ones calling: hand them to the event loop, disabled.
    if (pRead) {
        pRead->setEnabled(false);
        pRead.release()->deleteLater();
    }
    if (pWrite) {
        pWrite->setEnabled(false);
        pWrite.release()->deleteLater();
    }
    pSessionUp = false;
    pTcpUp = false;
    if (!pAttempt)
        return;
    {
        std::lock_guard<std::mutex> lock(pAttempt->mutex);
        pAttempt->abandoned = true;
        if (pAttempt->finished && pAttempt->mosq) {
            mosquitto_destroy(pAttempt->mosq);
            pAttempt->mosq = nullptr;
        }
    }
    // An attempt whose thread still runs is kept until that thread ends (beginAttempt waits).
    if (pAttempt->finished)
        pAttempt.reset();
}

void MqttClient::SetState(State state, const QString& text) {
    const bool changed = state != pState || text != pStateText;
    pState = state;
    pStateText = text;
    if (changed)
        emit stateChanged(text);
}
