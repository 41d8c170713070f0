// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "output/Backoff.h"
#include "output/OutputHealth.h"
#include "uploads/UploadNetwork.h"

#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>

#include <array>

#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QTcpSocket;

// Runs the uploads of every network on one timer: each network on its own jittered schedule
// (never below its limit; CWOP never on the 5-minute marks or a whole minute), one request at a
// time per network, back-off on refusals, 429 and server errors. Each upload covers the seconds
// since the one before. An answer is read as it arrives and only its first few kilobytes; no
// redirect is followed; an upload that has not ended within its deadline has had no answer. The
// wind comes from the history file, read when a network is due: nothing is queued, so a day of
// every network unreachable keeps memory flat. A network that takes past measurements gets what an
// outage kept back, oldest first, within its limit; the others go on from now. Nothing is sent
// while the board is not measuring.
class UploadScheduler : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // ms since 1970, UTC

    explicit UploadScheduler(Clock now = {}, QObject* parent = nullptr);
    ~UploadScheduler() override;

    int Count() const { return int(pEntries.size()); }
    const UploadNetwork& Network(int i) const { return *pEntries[size_t(i)].network; }
    UploadNetwork& Network(int i) { return *pEntries[size_t(i)].network; }
    // The index of the network keyed `key` ("windy"), or -1.
    int IndexOf(const QString& key) const;

    // Takes the network's settings; a network whose settings changed starts afresh.
    void Configure(int i, const UploadSettings& settings);
    const UploadSettings& Settings(int i) const { return pEntries[size_t(i)].settings; }
    void SetHistoryPath(const QString& path);
    QString HistoryPath() const { return pHistoryPath; }
    void SetMeasuring(bool measuring);
    bool Measuring() const { return pMeasuring; }

    OutputHealth Health(int i) const;
    // The network as a part of the uploads: its state word, words and attempts by result.
    OutputPart Part(int i) const;
    // When the network is next due (ms since 1970); 0 when it is not scheduled.
    qint64 NextDue(int i) const;
    // The measurement (UTC seconds) the network last took.
    qint64 LastSent(int i) const { return pEntries[size_t(i)].lastSentEnd; }
    // An upload to the network is under way.
    bool Busy(int i) const { return pEntries[size_t(i)].busy; }

    // What the network would be sent now: the exact request with its secrets masked, and the
    // values with their units; or why nothing would be.
    QString Preview(int i);
    // The request last sent to the network, in the same words as Preview; empty before one.
    QString SentText(int i) const { return pEntries[size_t(i)].sentText; }
    // Sends now unless that would break the network's limit; the answer comes as sendFinished.
    void SendNow(int i);
    // Ends every transfer and the timer (the program quits).
    void Stop();

    // Sends what is due now; the timer calls it, tests and benchmarks may too.
    void Tick();

    int transferTimeoutMs = 20000; // silence that ends an upload as "no answer"
    int deadlineMs = 30000;        // the longest one upload may take, answer included
    // An answer longer than this is not a network's answer: a server error.
    static constexpr qint64 AnswerLimit = 4096;
    // Certificate authorities trusted besides the system's (a private relay, or a test's own);
    // set before the first request: the network stack keeps its TLS context once made.
    QList<QSslCertificate> extraCaCertificates;
    // False: nothing goes out by itself, only SendNow (the Networks window's own scheduler).
    bool automatic = true;

signals:
    // A network's state changed (words, health).
    void statusChanged(int index);
    // A network's state changed kind (working, refused, no answer, ...): one sentence.
    void stateChanged(int index, const QString& sentence, bool working);
    void sendFinished(int index, const QString& words);

private:
    struct Entry {
        std::unique_ptr<UploadNetwork> network;
        UploadSettings settings;
        qint64 nextDue = 0;
        qint64 lastAttempt = 0; // ms
        qint64 lastSentEnd = 0; // s, the measurement last taken
        qint64 pendingEnd = 0;
        Backoff backoff{Backoff::Policy{}};
        bool busy = false;
        bool manual = false;
        bool catchingUp = false;
        bool configured = false;
        QString words;
        QString word; // the state in one word, for machines
        bool ok = true;
        int lastKind = -1;
        quint64 successes = 0, failures = 0;
        std::array<quint64, 5> attempts{}; // by result, in the order of ResultWords()
        qint64 lastSuccess = 0;
        QPointer<QNetworkReply> reply;
        QByteArray answer; // the start of the answer being read
        std::unique_ptr<QTimer> deadline;
        QString sentText;
        std::unique_ptr<QTcpSocket> socket;
        std::unique_ptr<QTimer> socketTimer;
    };

    bool Start(int i, qint64 nowMs, bool manual);
    void SendHttp(int i, const UploadRequest& request);
    void ReadAnswer(int i);
    void EndHttp(int i, const UploadResult& result);
    // The seconds the upload ending at `end` covers: those since the last one, or the interval
    // when there was none lately.
    int Covered(const Entry& e, qint64 end) const;
    static QString Describe(const UploadRequest& request, int covered);
    void SendAprs(int i, const UploadRequest& request, bool fallback);
    void Finish(int i, const UploadResult& result);
    void Abort(Entry& e);
    void Reschedule();
    qint64 Jittered(const Entry& e, qint64 atMs) const;
    // Whether the live measurement ends at a second with readings; loads the rows.
    bool LoadWind(qint64 fromS, qint64 toS, UploadWind& wind);
    std::optional<qint64> LiveEnd(const Entry& e, const UploadWind& wind, qint64 nowS) const;
    void SetWords(int i, const QString& word, const QString& words);
    QString TimeText(qint64 ms) const;

    Clock pClock;
    std::vector<Entry> pEntries;
    QString pHistoryPath;
    std::unique_ptr<QNetworkAccessManager> pManager;
    QTimer pTimer;
    bool pMeasuring = false;
};
