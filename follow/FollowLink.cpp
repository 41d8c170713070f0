// SPDX-License-Identifier: GPL-3.0-or-later
#include "follow/FollowLink.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QUrlQuery>

namespace {

// The answer's head may be at most this long.
constexpr qsizetype MaxHeadBytes = 16 * 1024;

} // namespace

// Both timers are single-shot. The retry timer runs Connect once per break; the silence timer is
// started again on each read, and its message depends on whether the head has arrived, since
// before that it is the ConnectMs deadline.
FollowLink::FollowLink(QObject* parent) : QObject(parent) {
    pRetryTimer.setSingleShot(true);
    connect(&pRetryTimer, &QTimer::timeout, this, &FollowLink::Connect);
    pSilenceTimer.setSingleShot(true);
    connect(&pSilenceTimer, &QTimer::timeout, this, [this] {
        Broken(pHeadDone
                   ? QStringLiteral("the station sent nothing for %1 seconds").arg(SilentMs / 1000)
                   : QStringLiteral("no answer"));
    });
}

// Stop detaches and aborts the socket, so none of its signals reach this object while it is being
// destroyed.
FollowLink::~FollowLink() {
    Stop();
}

QUrl FollowLink::EventsUrl(const QString& pageAddress, QString* token) {
    QUrl url(pageAddress.trimmed(), QUrl::StrictMode);
    const QUrlQuery query(url);
    if (token) {
        *token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        if (token->isEmpty())
            *token = url.password(QUrl::FullyDecoded);
    }
    QString path = url.path();
    if (path.endsWith(QLatin1String("index.html")))
        path.chop(int(qstrlen("index.html")));
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("api/v1/events"));
    // Query, fragment and user info are cleared, so the token reaches the station only through the
    // request header.
    url.setQuery(QString());
    url.setFragment(QString());
    url.setUserInfo(QString());
    return url;
}

// The checks run in order and the first problem found is reported; `why` is set to empty when the
// address is fine.
bool FollowLink::Valid(const QString& address, QString* why) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    QString problem;
    if (!url.isValid() || url.host().isEmpty())
        problem = QStringLiteral("it is not a web address (http://host:8470/?token=...)");
    else if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        problem = QStringLiteral("only http:// and https:// addresses can be followed");
    else if (scheme == QLatin1String("https") && !QSslSocket::supportsSsl())
        problem = QStringLiteral("this computer has no TLS library for https");
    if (why)
        *why = problem;
    return problem.isEmpty();
}

QString FollowLink::Address() const {
    return pUrl.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

bool FollowLink::Start(const QString& pageAddress) {
    // Stopping first means a second Start replaces the running link; an invalid address leaves it
    // stopped.
    Stop();
    if (!Valid(pageAddress))
        return false;
    pUrl = EventsUrl(pageAddress, &pToken);
    pRunning = true;
    Connect();
    return true;
}

void FollowLink::Stop() {
    pRunning = false;
    pRetryTimer.stop();
    pSilenceTimer.stop();
    pUp = false;
    if (pSocket) {
        QTcpSocket* socket = pSocket;
        pSocket = nullptr;
        // Disconnecting before abort keeps the abort's own error and disconnected signals from
        // reaching Broken and scheduling a retry; deleteLater allows Stop to run inside one of
        // that socket's signals.
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
    }
}

void FollowLink::Connect() {
    if (!pRunning)
        return;
    // Head and parser are reset on each attempt, but pLastId is kept so the retry asks for the
    // missed events.
    pHead.clear();
    pHeadDone = false;
    pParser.Clear();
    const bool tls = pUrl.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const quint16 port = quint16(pUrl.port(tls ? 443 : 80));
    if (tls) {
        auto* socket = new QSslSocket(this);
        pSocket = socket;
        // For TLS, the request waits for the finished handshake, not just the TCP connection.
        connect(socket, &QSslSocket::encrypted, this, &FollowLink::Connected);
        socket->connectToHostEncrypted(pUrl.host(), port);
    } else {
        pSocket = new QTcpSocket(this);
        connect(pSocket, &QTcpSocket::connected, this, &FollowLink::Connected);
        pSocket->connectToHost(pUrl.host(), port);
    }
    connect(pSocket, &QTcpSocket::readyRead, this, &FollowLink::Read);
    connect(pSocket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        Broken(pSocket ? pSocket->errorString() : QString());
    });
    connect(pSocket, &QTcpSocket::disconnected, this,
            [this] { Broken(QStringLiteral("the station closed the stream")); });
    // Read does not restart this timer until the head is complete, so ConnectMs bounds the
    // connection and the whole head.
    pSilenceTimer.start(ConnectMs);
}

void FollowLink::Connected() {
    if (!pSocket)
        return;
    // The path carries no query, so the token travels only in the Authorization header;
    // Last-Event-ID tells the source where to resume.
    QByteArray request = "GET " + pUrl.path(QUrl::FullyEncoded).toLatin1() +
                         " HTTP/1.1\r\nHost: " + pUrl.authority().toLatin1() +
                         "\r\nAccept: text/event-stream\r\nCache-Control: no-cache\r\n";
    if (!pToken.isEmpty())
        request += "Authorization: Bearer " + pToken.toUtf8() + "\r\n";
    if (!pLastId.isEmpty())
        request += "Last-Event-ID: " + pLastId + "\r\n";
    request += "\r\n";
    pSocket->write(request);
}

void FollowLink::Read() {
    if (!pSocket)
        return;
    const QByteArray bytes = pSocket->readAll();
    if (!pHeadDone) {
        pHead += bytes;
        HandleHead();
        return;
    }
    pSilenceTimer.start(SilentMs);
    if (!pParser.Feed(bytes)) {
        Broken(QStringLiteral("the station sent an event too large to be one of its own"));
        return;
    }
    HandleEvents();
}

void FollowLink::HandleHead() {
    const qsizetype end = pHead.indexOf("\r\n\r\n");
    if (end < 0) {
        if (pHead.size() > MaxHeadBytes)
            Broken(QStringLiteral("the answer is not a station's"));
        return;
    }
    const QByteArray statusLine = pHead.left(pHead.indexOf("\r\n"));
    const QList<QByteArray> parts = statusLine.split(' ');
    // The status is the second word of the status line: "HTTP/1.1 200 OK" gives 200. The head is
    // lowercased, so the Content-Type match ignores case.
    const int status = parts.size() >= 2 ? parts.at(1).toInt() : 0;
    const QByteArray rest = pHead.mid(end + 4);
    const QByteArray head = pHead.left(end).toLower();
    pHead.clear();
    if (status == 401) {
        Broken(QStringLiteral("the station refused the token (check the address's ?token=)"));
        return;
    }
    if (status != 200 || !head.contains("content-type: text/event-stream")) {
        Broken(status > 0 ? QStringLiteral("the station answered %1").arg(status)
                          : QStringLiteral("the answer is not a station's"));
        return;
    }
    pHeadDone = true;
    pUp = true;
    // The back-off is reset only after a valid stream head, not on a bare connection.
    pBackoff.Succeeded();
    pSilenceTimer.start(SilentMs);
    emit linkUp();
    // A receiver of linkUp may call Stop or Start, which clears or replaces pSocket; the leftover
    // bytes are then not fed.
    if (!pSocket)
        return;
    if (!pParser.Feed(rest)) {
        Broken(QStringLiteral("the station sent an event too large to be one of its own"));
        return;
    }
    HandleEvents();
}

void FollowLink::HandleEvents() {
    // A handler of an emitted signal may stop or restart the link; once pSocket is no longer this
    // socket, the remaining events of the old stream are dropped.
    const QPointer<QTcpSocket> socket = pSocket;
    for (const follow::SseEvent& event : pParser.Take()) {
        if (!socket || pSocket != socket)
            return;
        if (event.name == "current") {
            if (const auto r = follow::ParseCurrent(event.data, event.id)) {
                // Only a `current` event that parses moves pLastId, while a `seconds` id up to 16
                // bytes counts even when none of its seconds parse. Other event names are ignored.
                pLastId = event.id;
                emit reading(*r);
            }
        } else if (event.name == "seconds") {
            const QVector<WindSecond> seconds = follow::ParseSeconds(event.data);
            if (!event.id.isEmpty() && event.id.size() <= 16)
                pLastId = event.id;
            if (!seconds.isEmpty())
                emit secondsReplayed(seconds);
        } else if (event.name == "quality") {
            if (const auto judged = follow::ParseQuality(event.data))
                emit secondJudged(judged->first, judged->second);
        } else if (event.name == "gap") {
            emit gap();
        }
    }
}

void FollowLink::Broken(const QString& reason) {
    // Only the first failure per socket counts: clearing pSocket makes later calls no-ops until
    // Connect makes a new one.
    if (!pRunning || !pSocket)
        return;
    QTcpSocket* socket = pSocket;
    pSocket = nullptr;
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
    pSilenceTimer.stop();
    pUp = false;
    // The back-off's delay grows with each failure and sets when the retry timer next runs
    // Connect.
    const qint64 wait = pBackoff.Failed();
    pRetryTimer.start(int(wait));
    emit linkDown(reason);
}
