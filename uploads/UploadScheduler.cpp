// SPDX-License-Identifier: GPL-3.0-or-later
#include "uploads/UploadScheduler.h"

#include "history/HistoryStore.h"
#include "uploads/CwopUpload.h"
#include "uploads/UploadNetworks.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTcpSocket>

namespace {

constexpr qint64 Second = 1000;
constexpr qint64 Hour = 3600 * Second;
constexpr qint64 CatchUpSpacing = 5 * Second; // between two past measurements
constexpr qint64 NoWindRetry = 30 * Second;

qint64 Random(qint64 below) {
    return below > 0 ? qint64(QRandomGenerator::global()->bounded(quint64(below))) : 0;
}

// CWOP asks that no packet goes out on the 5-minute marks: move off them and off whole minutes.
qint64 OffTheMarks(qint64 ms) {
    const qint64 minute = (ms / 60000) % 60;
    if (minute % 5 == 0)
        ms += 60000;
    const qint64 second = (ms / 1000) % 60;
    if (second < 7)
        ms += (7 - second) * Second;
    else if (second > 53)
        ms -= (second - 53) * Second;
    return ms;
}

// The results attempts are counted by, and the one an answer counts as.
constexpr std::array<const char*, 5> ResultWords = {"ok", "refused", "too_soon", "no_answer",
                                                    "error"};

size_t ResultOf(UploadOutcome outcome) {
    switch (outcome) {
    case UploadOutcome::Sent:
        return 0;
    case UploadOutcome::BadPassword:
    case UploadOutcome::Refused:
        return 1;
    case UploadOutcome::TooSoon:
        return 2;
    case UploadOutcome::NoAnswer:
        return 3;
    case UploadOutcome::ServerError:
        break;
    }
    return 4;
}

// A network that echoes the request in its answer must not carry the password into the words
// that the page, the metrics and Home Assistant show: every form it can come back in is masked
// before the answer is read.
QByteArray WithoutSecret(QByteArray body, const QString& secret) {
    if (secret.isEmpty())
        return body;
    const QByteArray raw = secret.toUtf8();
    QByteArray form = QUrl::toPercentEncoding(secret, " ");
    form.replace(' ', '+');
    for (const QByteArray& shape : {raw, QUrl::toPercentEncoding(secret), form})
        body.replace(shape, UploadNetwork::Masked().toLatin1());
    return body;
}

} // namespace

UploadScheduler::UploadScheduler(Clock now, QObject* parent)
    : QObject(parent), pClock(std::move(now)) {
    if (!pClock)
        pClock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    pEntries.resize(settings::Networks.size());
    for (size_t i = 0; i < pEntries.size(); ++i)
        pEntries[i].network = MakeUpload(settings::Networks[i].id);
    pTimer.setSingleShot(true);
    connect(&pTimer, &QTimer::timeout, this, &UploadScheduler::Tick);
}

UploadScheduler::~UploadScheduler() {
    Stop();
}

int UploadScheduler::IndexOf(const QString& key) const {
    for (int i = 0; i < Count(); ++i)
        if (Network(i).Key() == key)
            return i;
    return -1;
}

void UploadScheduler::Configure(int i, const UploadSettings& s) {
    Entry& e = pEntries[size_t(i)];
    const UploadSettings& old = e.settings;
    const bool same = old.enabled == s.enabled && old.station == s.station &&
                      old.password == s.password && old.interval == s.interval &&
                      old.url == s.url && old.latitude == s.latitude &&
                      old.longitude == s.longitude && old.havePosition == s.havePosition;
    if (same && e.configured)
        return;
    e.configured = true;
    Abort(e);
    e.settings = s;
    // Failures double the wait from the interval up to an hour, with up to a tenth more at
    // random so that stations that failed together do not retry together.
    const qint64 interval = qint64(e.network->Interval(s)) * Second;
    e.backoff = Backoff(Backoff::Policy{interval, std::max(interval, Hour), 0.1});
    e.lastKind = -1;
    e.ok = true;
    e.catchingUp = false;
    const qint64 now = pClock();
    if (!s.enabled) {
        e.nextDue = 0;
        SetWords(i, QStringLiteral("off"), QStringLiteral("off"));
    } else if (const QString missing = e.network->Missing(s); !missing.isEmpty()) {
        e.nextDue = 0;
        e.ok = false;
        SetWords(i, QStringLiteral("not_set_up"), QStringLiteral("not set up: ") + missing);
    } else {
        // A first upload soon, spread so that the networks do not all go at once.
        e.nextDue = Jittered(e, now + 5 * Second + Random(15 * Second));
        SetWords(i, QStringLiteral("waiting"),
                 pMeasuring ? QStringLiteral("starting") : QStringLiteral("waiting for the board"));
    }
    Reschedule();
}

void UploadScheduler::SetHistoryPath(const QString& path) {
    if (path == pHistoryPath)
        return;
    pHistoryPath = path;
}

void UploadScheduler::SetMeasuring(bool on) {
    if (on == pMeasuring)
        return;
    pMeasuring = on;
    for (int i = 0; i < Count(); ++i) {
        Entry& e = pEntries[size_t(i)];
        if (e.nextDue == 0 || e.busy)
            continue;
        if (!on)
            SetWords(i, QStringLiteral("waiting"), QStringLiteral("waiting for the board"));
        else if (e.words == QLatin1String("waiting for the board"))
            SetWords(i, QStringLiteral("waiting"), QStringLiteral("starting"));
    }
    Reschedule();
}

OutputHealth UploadScheduler::Health(int i) const {
    const Entry& e = pEntries[size_t(i)];
    OutputHealth h;
    h.name = e.network->Key();
    h.enabled = e.settings.enabled;
    h.ok = !e.settings.enabled || e.ok;
    h.state = e.words;
    if (e.lastSuccess > 0)
        h.lastSuccess = QDateTime::fromMSecsSinceEpoch(e.lastSuccess, Qt::UTC);
    h.successes = e.successes;
    h.failures = e.failures;
    return h;
}

OutputPart UploadScheduler::Part(int i) const {
    const Entry& e = pEntries[size_t(i)];
    OutputPart p;
    p.key = e.network->Key();
    p.name = e.network->Name();
    p.enabled = e.settings.enabled;
    p.ok = !e.settings.enabled || e.ok;
    p.word = e.word;
    p.state = e.words;
    if (e.lastSuccess > 0)
        p.lastSuccess = QDateTime::fromMSecsSinceEpoch(e.lastSuccess, Qt::UTC);
    p.successes = e.successes;
    p.failures = e.failures;
    p.attempts.reserve(int(ResultWords.size()));
    for (size_t r = 0; r < ResultWords.size(); ++r)
        p.attempts.append({QLatin1String(ResultWords[r]), e.attempts[r]});
    return p;
}

qint64 UploadScheduler::NextDue(int i) const {
    return pEntries[size_t(i)].nextDue;
}

qint64 UploadScheduler::Jittered(const Entry& e, qint64 atMs) const {
    if (e.network->Key() == QLatin1String("cwop"))
        return OffTheMarks(atMs);
    return atMs;
}

QString UploadScheduler::TimeText(qint64 ms) const {
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("HH:mm"));
}

void UploadScheduler::SetWords(int i, const QString& word, const QString& words) {
    Entry& e = pEntries[size_t(i)];
    e.word = word;
    if (e.words == words)
        return;
    e.words = words;
    emit statusChanged(i);
}

bool UploadScheduler::LoadWind(qint64 fromS, qint64 toS, UploadWind& wind) {
    if (pHistoryPath.isEmpty())
        return false;
    // A connection for each read (at most one a minute per network): no page cache is kept
    // between uploads, and a history file replaced in between is simply opened afresh.
    HistoryStore store;
    if (!store.Open(pHistoryPath, false, false).Ok())
        return false;
    return store.ForEachSecond(fromS, toS + 1, [&wind](const WindSecond& row) { wind.Add(row); });
}

std::optional<qint64> UploadScheduler::LiveEnd(const Entry& e, const UploadWind& wind,
                                               qint64 nowS) const {
    const int interval = e.network->Interval(e.settings);
    const auto end = wind.Newest(nowS - interval + 1, nowS);
    if (!end || *end <= e.lastSentEnd)
        return std::nullopt; // a gap, or nothing new since the last upload
    return end;
}

void UploadScheduler::Tick() {
    const qint64 now = pClock();
    // A timer set before sending was made manual-only must not send by itself.
    if (pMeasuring && automatic)
        for (int i = 0; i < Count(); ++i) {
            Entry& e = pEntries[size_t(i)];
            if (e.nextDue != 0 && !e.busy && now >= e.nextDue)
                Start(i, now, false);
        }
    Reschedule();
}

bool UploadScheduler::Start(int i, qint64 now, bool manual) {
    Entry& e = pEntries[size_t(i)];
    const UploadNetwork& net = *e.network;
    const int interval = net.Interval(e.settings);
    const qint64 nowS = now / 1000;
    const qint64 past = net.AcceptsPastSeconds();
    UploadWind wind;
    std::optional<qint64> end;
    e.catchingUp = false;
    // A network that takes past measurements gets each missed interval, oldest first, within
    // the age it accepts (with a minute to spare); gaps without readings are passed over.
    if (past > 0 && e.lastSentEnd > 0 && nowS - e.lastSentEnd >= 2 * interval && !manual) {
        qint64 start = std::max(e.lastSentEnd, nowS - past + 60);
        LoadWind(start + 1, nowS, wind);
        for (qint64 stop = start + interval; stop <= nowS - interval; stop += interval)
            if (const auto newest = wind.Newest(stop - interval + 1, stop)) {
                end = newest;
                e.pendingEnd = stop;
                e.catchingUp = true;
                break;
            }
    }
    int covered = interval;
    if (!end) {
        wind = UploadWind();
        LoadWind(nowS - std::max<qint64>(2 * interval, 600) - 2, nowS, wind);
        end = LiveEnd(e, wind, nowS);
        if (end) {
            e.pendingEnd = *end;
            covered = Covered(e, *end);
        }
    }
    std::optional<UploadRequest> request;
    if (end)
        request = net.Build(wind, *end, covered, e.settings, false);
    if (!request) {
        // No readings in the interval (the history lags, or a gap): no zeros for a dead station.
        e.nextDue = now + NoWindRetry;
        SetWords(i, QStringLiteral("no_wind"), QStringLiteral("no wind to send"));
        if (manual)
            emit sendFinished(i,
                              QStringLiteral("not sent: no wind in the last %1 s").arg(interval));
        return false;
    }
    e.busy = true;
    e.manual = manual;
    e.lastAttempt = now;
    e.sentText = Describe(*request, covered);
    if (request->IsAprs())
        SendAprs(i, *request, false);
    else
        SendHttp(i, *request);
    return true;
}

void UploadScheduler::SendHttp(int i, const UploadRequest& request) {
    if (!pManager)
        pManager = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest r(request.url);
    for (const auto& [name, value] : request.headers)
        r.setRawHeader(name, value);
    r.setHeader(QNetworkRequest::UserAgentHeader, UploadNetwork::SoftwareType());
    r.setTransferTimeout(transferTimeoutMs);
    // A redirect would carry the password wherever it points, or loop: none is followed.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!extraCaCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(extraCaCertificates);
        r.setSslConfiguration(tls);
    }
    Entry& e = pEntries[size_t(i)];
    QNetworkReply* reply = pManager->get(r);
    // The network stack keeps no more than this unread: the answer is read as it arrives.
    reply->setReadBufferSize(AnswerLimit + 1);
    e.reply = reply;
    e.answer.clear();
    // A server that trickles a byte at a time never falls silent: the deadline ends it.
    e.deadline = std::make_unique<QTimer>();
    e.deadline->setSingleShot(true);
    connect(e.deadline.get(), &QTimer::timeout, this, [this, i] {
        UploadResult result;
        result.outcome = UploadOutcome::NoAnswer;
        EndHttp(i, result);
    });
    e.deadline->start(deadlineMs);
    connect(reply, &QNetworkReply::readyRead, this, [this, i] { ReadAnswer(i); });
    connect(reply, &QNetworkReply::finished, this, [this, i, reply] {
        Entry& entry = pEntries[size_t(i)];
        if (entry.reply != reply)
            return;
        ReadAnswer(i);
        if (entry.reply != reply)
            return; // too long: already ended
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = reply->error();
        UploadResult result;
        if (error == QNetworkReply::SslHandshakeFailedError) {
            result.outcome = UploadOutcome::Refused;
            result.detail = QStringLiteral("the server's certificate is not trusted");
        } else if (status == 0 ||
                   (error > QNetworkReply::NoError &&
                    error < QNetworkReply::ProxyConnectionRefusedError) ||
                   error == QNetworkReply::ProtocolFailure) {
            // Nothing, or an answer cut off on the way (the connection closed or fell silent
            // before its end): the network has not answered, whatever the start said.
            result.outcome = UploadOutcome::NoAnswer;
        } else {
            result =
                entry.network->Judge(status, WithoutSecret(entry.answer, entry.settings.password));
        }
        EndHttp(i, result);
    });
}

void UploadScheduler::ReadAnswer(int i) {
    Entry& e = pEntries[size_t(i)];
    QNetworkReply* reply = e.reply;
    if (!reply)
        return;
    e.answer += reply->read(AnswerLimit + 1 - e.answer.size());
    if (e.answer.size() <= AnswerLimit)
        return;
    // Networks answer in a few words: a long answer is a page of the server's own, never read
    // whole (memory stays bounded whatever it sends).
    UploadResult result;
    result.outcome = UploadOutcome::ServerError;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.detail = QStringLiteral("answer too long");
    EndHttp(i, result);
}

void UploadScheduler::EndHttp(int i, const UploadResult& result) {
    Entry& e = pEntries[size_t(i)];
    if (QNetworkReply* reply = e.reply) {
        e.reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (e.deadline)
        e.deadline.release()->deleteLater();
    e.answer.clear();
    e.answer.squeeze();
    Finish(i, result);
}

void UploadScheduler::SendAprs(int i, const UploadRequest& request, bool fallback) {
    Entry& e = pEntries[size_t(i)];
    e.socket = std::make_unique<QTcpSocket>();
    e.socketTimer = std::make_unique<QTimer>();
    e.socketTimer->setSingleShot(true);
    QTcpSocket* socket = e.socket.get();
    // 0: greeting awaited, 1: login answer awaited, 2: packet written, 3: done
    auto step = std::make_shared<int>(0);
    auto done = [this, i, socket](UploadOutcome outcome) {
        Entry& entry = pEntries[size_t(i)];
        if (entry.socket.get() != socket)
            return;
        entry.socketTimer->stop();
        socket->disconnect(this);
        socket->abort();
        QTcpSocket* old = entry.socket.release();
        old->deleteLater();
        entry.socketTimer.release()->deleteLater();
        UploadResult result;
        result.outcome = outcome;
        Finish(i, result);
    };
    connect(e.socketTimer.get(), &QTimer::timeout, this, [done] { done(UploadOutcome::NoAnswer); });
    connect(socket, &QTcpSocket::readyRead, this, [socket, step, request, done] {
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine(512);
            if (*step == 0 && line.startsWith('#')) {
                socket->write(request.login);
                *step = 1;
            } else if (*step == 1 && line.startsWith('#') && line.contains("logresp")) {
                if (line.contains(" unverified") || line.contains(" verified")) {
                    socket->write(request.packet);
                    *step = 2;
                    socket->disconnectFromHost();
                } else {
                    done(UploadOutcome::BadPassword);
                    return;
                }
            }
        }
        if (socket->bytesAvailable() > 4096)
            done(UploadOutcome::Refused);
    });
    connect(socket, &QTcpSocket::disconnected, this,
            [step, done] { done(*step == 2 ? UploadOutcome::Sent : UploadOutcome::NoAnswer); });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, i, socket, step, request, fallback, done](QAbstractSocket::SocketError error) {
                if (error == QAbstractSocket::RemoteHostClosedError)
                    return; // `disconnected` decides
                if (*step == 0 && !fallback && request.port != CwopUpload::FallbackPort &&
                    socket->state() != QAbstractSocket::ConnectedState) {
                    Entry& entry = pEntries[size_t(i)];
                    if (entry.socket.get() != socket)
                        return;
                    socket->disconnect(this);
                    entry.socket.release()->deleteLater();
                    entry.socketTimer.release()->deleteLater();
                    UploadRequest other = request;
                    other.port = CwopUpload::FallbackPort;
                    SendAprs(i, other, true);
                    return;
                }
                done(*step == 2 ? UploadOutcome::Sent : UploadOutcome::NoAnswer);
            });
    e.socketTimer->start(transferTimeoutMs);
    socket->connectToHost(request.host, request.port);
}

void UploadScheduler::Finish(int i, const UploadResult& result) {
    Entry& e = pEntries[size_t(i)];
    e.busy = false;
    const qint64 now = pClock();
    const UploadNetwork& net = *e.network;
    const qint64 interval = net.Interval(e.settings) * Second;
    QString words;
    const size_t counted = ResultOf(result.outcome);
    ++e.attempts[counted];
    if (result.outcome == UploadOutcome::Sent) {
        ++e.successes;
        e.lastSuccess = now;
        e.backoff.Succeeded();
        e.ok = true;
        e.lastSentEnd = std::max(e.lastSentEnd, e.pendingEnd);
        words = QStringLiteral("sent ") + TimeText(now);
        const bool more = e.catchingUp && now / 1000 - e.lastSentEnd >= 2 * interval / Second;
        e.nextDue = more ? now + CatchUpSpacing
                         : Jittered(e, e.lastAttempt + interval + Random(interval / 10 + 1));
    } else {
        ++e.failures;
        e.ok = false;
        qint64 asked = 0; // what the network's own answer asks for
        switch (result.outcome) {
        case UploadOutcome::TooSoon:
            asked = std::max(interval, qint64(net.MinimumInterval()) * Second);
            break;
        case UploadOutcome::BadPassword:
        case UploadOutcome::Refused:
            asked = Hour; // a person has to act: no point asking sooner
            break;
        default: // no answer, server error: the doubling back-off alone
            break;
        }
        const qint64 wait = e.backoff.Failed(asked);
        e.nextDue = Jittered(e, now + wait);
        const QString retry = TimeText(e.nextDue);
        switch (result.outcome) {
        case UploadOutcome::TooSoon:
            words = QStringLiteral("too soon, retry ") + retry;
            break;
        case UploadOutcome::BadPassword:
            words = QStringLiteral("refused: bad password");
            break;
        case UploadOutcome::Refused:
            words = result.detail.isEmpty() ? QStringLiteral("refused (%1)").arg(result.status)
                                            : QStringLiteral("refused: ") + result.detail;
            break;
        case UploadOutcome::ServerError:
            words = result.detail.isEmpty()
                        ? QStringLiteral("server error %1, retry %2").arg(result.status).arg(retry)
                        : QStringLiteral("server error (%1), retry %2").arg(result.detail, retry);
            break;
        default:
            words = QStringLiteral("no answer");
            break;
        }
    }
    SetWords(i, QLatin1String(ResultWords[counted]), words);
    const int kind = int(result.outcome);
    if (kind != e.lastKind) {
        const bool first = e.lastKind < 0;
        e.lastKind = kind;
        if (!(first && result.outcome == UploadOutcome::Sent))
            emit stateChanged(i, net.Name() + QStringLiteral(": ") + words,
                              result.outcome == UploadOutcome::Sent);
    }
    if (e.manual) {
        e.manual = false;
        emit sendFinished(i, words);
    }
    Reschedule();
}

void UploadScheduler::Abort(Entry& e) {
    if (e.reply) {
        QNetworkReply* reply = e.reply;
        e.reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (e.socket) {
        e.socket->disconnect(this);
        e.socket->abort();
        e.socket.release()->deleteLater();
    }
    if (e.socketTimer)
        e.socketTimer.release()->deleteLater();
    if (e.deadline)
        e.deadline.release()->deleteLater();
    e.answer.clear();
    e.busy = false;
    e.manual = false;
}

void UploadScheduler::Reschedule() {
    if (!pMeasuring || !automatic) {
        pTimer.stop();
        return;
    }
    qint64 earliest = 0;
    for (const Entry& e : pEntries)
        if (e.nextDue != 0 && !e.busy && (earliest == 0 || e.nextDue < earliest))
            earliest = e.nextDue;
    if (earliest == 0) {
        pTimer.stop();
        return;
    }
    const qint64 wait = std::clamp<qint64>(earliest - pClock(), 0, 60 * Second);
    pTimer.start(int(wait));
}

QString UploadScheduler::Preview(int i) {
    Entry& e = pEntries[size_t(i)];
    const UploadNetwork& net = *e.network;
    if (const QString missing = net.Missing(e.settings); !missing.isEmpty())
        return QStringLiteral("Not set up: %1.").arg(missing);
    const qint64 nowS = pClock() / 1000;
    const int interval = net.Interval(e.settings);
    UploadWind wind;
    LoadWind(nowS - std::max(2 * interval, 600) - 2, nowS, wind);
    const auto end = wind.Newest(nowS - interval + 1, nowS);
    std::optional<UploadRequest> request;
    const int covered = end ? Covered(e, *end) : interval;
    if (end)
        request = net.Build(wind, *end, covered, e.settings, true);
    if (!request)
        return QStringLiteral("No wind in the last %1 s: nothing would be sent.").arg(interval);
    QString text;
    if (!pMeasuring)
        text = QStringLiteral("The board is not measuring: nothing is sent until it is.\n\n");
    return text + Describe(*request, covered);
}

int UploadScheduler::Covered(const Entry& e, qint64 end) const {
    const int interval = e.network->Interval(e.settings);
    const qint64 since = end - e.lastSentEnd;
    // Uploads are spaced the interval and some jitter: each takes every second since the one
    // before, so none falls between two. After a long pause it starts afresh with one interval.
    if (e.lastSentEnd > 0 && since > 0 && since <= 2 * qint64(interval))
        return int(since);
    return interval;
}

QString UploadScheduler::Describe(const UploadRequest& request, int covered) {
    QString text = request.MaskedText();
    text += QStringLiteral("\n\nMeasured %1 UTC, over %2 s:\n")
                .arg(QDateTime::fromSecsSinceEpoch(request.measured, Qt::UTC)
                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                .arg(covered);
    for (const QString& value : request.values)
        text += QStringLiteral("  ") + value + QLatin1Char('\n');
    return text.trimmed();
}

void UploadScheduler::SendNow(int i) {
    Entry& e = pEntries[size_t(i)];
    const UploadNetwork& net = *e.network;
    const qint64 now = pClock();
    QString answer;
    if (const QString missing = net.Missing(e.settings); !missing.isEmpty())
        answer = QStringLiteral("not sent: ") + missing;
    else if (e.busy)
        answer = QStringLiteral("not sent: an upload is under way");
    else if (!pMeasuring)
        answer = QStringLiteral("not sent: the board is not measuring");
    else if (e.lastAttempt > 0 && now - e.lastAttempt < net.MinimumInterval() * Second)
        answer = QStringLiteral("too soon, retry ") +
                 TimeText(e.lastAttempt + net.MinimumInterval() * Second);
    if (!answer.isEmpty()) {
        emit sendFinished(i, answer);
        return;
    }
    Start(i, now, true);
    Reschedule();
}

void UploadScheduler::Stop() {
    pTimer.stop();
    for (Entry& e : pEntries)
        Abort(e);
}
