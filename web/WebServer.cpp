// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/WebServer.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace {

const char* const GuardName = "ventaroConnection";

// Orders connections by when they began waiting for a request.
quint64 NextTurn() {
    static quint64 turn = 0;
    return ++turn;
}

enum class LineShape { Bad, Partial, Http10, Http11 };

// The shape of a request line, "METHOD SP target SP HTTP/1.x", or of its start when `complete`
// is false (no line end yet). Nothing more is parsed here: the rest is the parser's.
LineShape ShapeOf(QByteArrayView line, bool complete) {
    if (complete && line.endsWith('\r'))
        line.chop(1);
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && line[i] >= 'A' && line[i] <= 'Z')
        ++i;
    if (i == n)
        return complete ? LineShape::Bad : LineShape::Partial;
    if (i == 0 || line[i] != ' ')
        return LineShape::Bad;
    const qsizetype target = ++i;
    while (i < n && line[i] > ' ' && line[i] < 0x7f)
        ++i;
    if (i == n)
        return complete ? LineShape::Bad : LineShape::Partial;
    if (i == target || line[i] != ' ')
        return LineShape::Bad;
    const QByteArrayView version = line.sliced(i + 1);
    const QByteArrayView expected = "HTTP/1.";
    if (!complete) {
        const qsizetype m = std::min(version.size(), expected.size());
        if (version.first(m) != expected.first(m) || version.size() > expected.size() + 1)
            return LineShape::Bad;
        if (version.size() == expected.size() + 1 && (version.back() < '0' || version.back() > '9'))
            return LineShape::Bad;
        return LineShape::Partial;
    }
    if (version.size() != expected.size() + 1 || !version.startsWith(expected) ||
        version.back() < '0' || version.back() > '9')
        return LineShape::Bad;
    return version.back() == '0' ? LineShape::Http10 : LineShape::Http11;
}

// One connection as the listener watches it: the bytes of the request in progress, its line
// and headers until they are complete, and the time it may take. A child of its socket, so it
// lives exactly as long as the connection, whatever the parser does to the socket's signals.
class Connection : public QObject {
public:
    Connection(QTcpSocket* socket) : QObject(socket), pSocket(socket) {
        pIdle.setSingleShot(true);
        pIdle.setInterval(WebListener::IdleMs);
        connect(&pIdle, &QTimer::timeout, this, &Connection::Drop);
        pIdle.start();
        pWaitingSince = NextTurn();
        // Connected before the parser's own handler, so it sees the bytes first.
        connect(socket, &QIODevice::readyRead, this, &Connection::Arrived);
    }

    void RequestDone() {
        pIdle.start();
        pHead.clear();
        pBytes = 0;
        pHeadDone = false;
        pWaitingSince = NextTurn();
    }
    void BecameStream() {
        pIdle.stop();
        pStream = true;
    }
    bool Http10() const { return pHttp10; }
    // Waiting for a request (none whole since it opened or was last answered), with its answer
    // out: closing it loses nothing but the client's idea of reusing it.
    bool Waiting() const { return !pStream && pSocket->bytesToWrite() == 0; }
    bool Stream() const { return pStream; }
    quint64 WaitingSince() const { return pWaitingSince; }
    void Close() { Drop(); }

private:
    void Arrived() {
        if (pClosing)
            return;
        const qint64 fresh = pSocket->bytesAvailable();
        pBytes += fresh;
        if (!pHeadDone) {
            QByteArray bytes = pSocket->peek(fresh);
            if (pHead.isEmpty()) {
                // Empty lines before a request line are allowed.
                qsizetype skip = 0;
                while (skip < bytes.size() && (bytes[skip] == '\r' || bytes[skip] == '\n'))
                    ++skip;
                bytes.remove(0, skip);
            }
            const qsizetype from = std::max<qsizetype>(0, pHead.size() - 3);
            pHead += bytes;
            const qsizetype lineEnd = pHead.indexOf('\n');
            const LineShape shape =
                ShapeOf(lineEnd < 0 ? QByteArrayView(pHead) : QByteArrayView(pHead).first(lineEnd),
                        lineEnd >= 0);
            if (shape == LineShape::Bad)
                return Refuse(400, "The request is not HTTP.");
            if (shape != LineShape::Partial)
                pHttp10 = shape == LineShape::Http10;
            qsizetype end = pHead.indexOf("\r\n\r\n", from);
            qsizetype endSize = 4;
            if (end < 0) {
                end = pHead.indexOf("\n\n", from);
                endSize = 2;
            }
            if (end >= 0) {
                pHeadDone = true;
                const QByteArrayView headers = QByteArrayView(pHead).first(end);
                // Two lengths make the body's end ambiguous (request smuggling behind a proxy
                // that reads the other one).
                if (HeaderCount(headers, "content-length:") > 1)
                    return Refuse(400, "The request has more than one Content-Length.");
                bool number = false;
                qint64 declared = HeaderValue(headers, "content-length:")
                                      .value_or(QByteArray())
                                      .toLongLong(&number);
                if (!number)
                    declared = -1; // none, or nonsense that is the parser's to refuse
                const qint64 headSize = end + endSize;
                pHead.clear();
                pHead.squeeze();
                if (headSize > WebListener::MaxRequestBytes)
                    return Refuse(431, "The request's headers are too large.");
                if (declared > WebListener::MaxRequestBytes - headSize)
                    return Refuse(413, "The request is too large.");
            }
        }
        if (pBytes > WebListener::MaxRequestBytes)
            return pHeadDone ? Refuse(413, "The request is too large.")
                             : Refuse(431, "The request's headers are too large.");
    }

    // The value of the first header line starting with `name` (lower case, with its colon);
    // none when there is no such line.
    static std::optional<QByteArray> HeaderValue(QByteArrayView head, QByteArrayView name) {
        for (const QByteArray& line : QByteArray::fromRawData(head.data(), head.size()).split('\n'))
            if (line.size() >= name.size() &&
                QByteArrayView(line).first(name.size()).compare(name, Qt::CaseInsensitive) == 0)
                return line.sliced(name.size()).trimmed();
        return std::nullopt;
    }

    static int HeaderCount(QByteArrayView head, QByteArrayView name) {
        int count = 0;
        for (const QByteArray& line : QByteArray::fromRawData(head.data(), head.size()).split('\n'))
            if (line.size() >= name.size() &&
                QByteArrayView(line).first(name.size()).compare(name, Qt::CaseInsensitive) == 0)
                ++count;
        return count;
    }

    // Answers once and closes; nothing more on this connection reaches the parser.
    void Refuse(int status, const char* text) {
        pClosing = true;
        pIdle.stop();
        QObject::disconnect(pSocket, &QIODevice::readyRead, nullptr, nullptr);
        if (pSocket->isTransactionStarted())
            pSocket->rollbackTransaction();
        pSocket->skip(pSocket->bytesAvailable());
        connect(pSocket, &QIODevice::readyRead, this,
                [this] { pSocket->skip(pSocket->bytesAvailable()); });
        connect(pSocket, &QAbstractSocket::disconnected, pSocket, &QObject::deleteLater,
                Qt::UniqueConnection);
        const QByteArray body = "{\"error\":\"" + QByteArray(text) + "\"}";
        pSocket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' +
                       WebServer::StatusText(status) +
                       "\r\nContent-Type: application/json\r\nContent-Length: " +
                       QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // The client may still be sending: closing with its bytes unread would reset the
        // connection and could lose the answer. The sending side is shut once the answer is
        // out, the rest read and dropped until the client closes, or for a second at most.
#ifdef Q_OS_UNIX
        if (!pSocket->inherits("QSslSocket")) {
            const auto shutWhenWritten = [this] {
                if (pSocket->bytesToWrite() == 0 && pSocket->socketDescriptor() >= 0)
                    ::shutdown(int(pSocket->socketDescriptor()), SHUT_WR);
            };
            connect(pSocket, &QIODevice::bytesWritten, this, shutWhenWritten);
            pSocket->flush();
            shutWhenWritten();
        } else
#endif
            pSocket->disconnectFromHost();
        QTimer::singleShot(1000, this, &Connection::Drop);
    }

    void Drop() {
        pSocket->abort();
        pSocket->deleteLater();
    }

    QTcpSocket* pSocket;
    QTimer pIdle;
    quint64 pWaitingSince = 0;
    bool pStream = false;
    QByteArray pHead; // the request line and headers so far
    qint64 pBytes = 0;
    bool pHeadDone = false;
    bool pHttp10 = false;
    bool pClosing = false;
};

Connection* ConnectionOf(QTcpSocket* socket) {
    return socket ? socket->findChild<Connection*>(QLatin1String(GuardName),
                                                   Qt::FindDirectChildrenOnly)
                  : nullptr;
}

} // namespace

WebListener::WebListener(QObject* parent) : QTcpServer(parent) {}

void WebListener::SetTls(const QSslConfiguration& configuration) {
    pTls = std::make_unique<QSslConfiguration>(configuration);
}

int WebListener::MaxPerPeer(int total) {
    return std::max(MinConnectionsPerPeer, total / 4);
}

bool WebListener::Loopback(const QHostAddress& address) {
    bool mapped = false;
    const QHostAddress v4(address.toIPv4Address(&mapped));
    return address.isLoopback() || (mapped && v4.isLoopback());
}

bool WebListener::CloseOldestWaiting(const QHostAddress* peer) {
    Connection* oldest = nullptr;
    for (const Open& open : std::as_const(pConnections)) {
        if (!open.socket || (peer && !(open.peer == *peer)))
            continue;
        Connection* connection = ConnectionOf(open.socket);
        if (connection && connection->Waiting() &&
            (!oldest || connection->WaitingSince() < oldest->WaitingSince()))
            oldest = connection;
    }
    if (!oldest)
        return false;
    pConnections.removeIf([oldest](const Open& open) { return open.key == oldest; });
    oldest->Close();
    return true;
}

void WebListener::incomingConnection(qintptr descriptor) {
    QTcpSocket* socket = nullptr;
    if (pTls) {
        auto* tls = new QSslSocket(this);
        tls->setSslConfiguration(*pTls);
        socket = tls;
    } else {
        socket = new QTcpSocket(this);
    }
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    // The peer's own cap first: one host makes room among its own connections, never the
    // others'.
    if (!Loopback(peer)) {
        // Streams have caps of their own.
        const int fromPeer =
            int(std::count_if(pConnections.cbegin(), pConnections.cend(), [&](const Open& open) {
                const Connection* connection = ConnectionOf(open.socket);
                return open.peer == peer && connection && !connection->Stream();
            }));
        if (fromPeer >= MaxPerPeer(pMaxConnections)) {
            const bool madeRoom = CloseOldestWaiting(&peer);
            emit connectionRefused(peer, !madeRoom);
            if (!madeRoom) {
                socket->abort();
                socket->deleteLater();
                return;
            }
        }
    }
    if (pConnections.size() >= pMaxConnections) {
        const bool madeRoom = CloseOldestWaiting(nullptr);
        emit connectionRefused(peer, !madeRoom);
        if (!madeRoom) {
            socket->abort();
            socket->deleteLater();
            return;
        }
    }
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    auto* connection = new Connection(socket);
    connection->setObjectName(QLatin1String(GuardName));
    pConnections.append(Open{socket, peer, connection});
    // Counted off when the connection object goes with its socket: the parser may have
    // disconnected every signal of the socket itself by then.
    connect(connection, &QObject::destroyed, this, [this, connection] {
        pConnections.removeIf([connection](const Open& open) { return open.key == connection; });
    });
    if (pTls) {
        auto* tls = static_cast<QSslSocket*>(socket);
        QPointer<QSslSocket> guarded(tls);
        connect(tls, &QSslSocket::sslErrors, tls, [guarded] {
            if (guarded)
                guarded->abort();
        });
        tls->startServerEncryption();
    }
    emit connectionArriving();
    addPendingConnection(socket);
}

void WebListener::RequestDone(QTcpSocket* socket) {
    if (Connection* connection = ConnectionOf(socket))
        connection->RequestDone();
}

void WebListener::BecameStream(QTcpSocket* socket) {
    if (Connection* connection = ConnectionOf(socket))
        connection->BecameStream();
}

bool WebListener::Http10(QTcpSocket* socket) {
    const Connection* connection = ConnectionOf(socket);
    return connection && connection->Http10();
}

WebServer::WebServer(Handler handler, QObject* parent)
    : QAbstractHttpServer(parent), pHandler(std::move(handler)) {}

bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    WebListener::RequestDone(socket);
    pHandler(request, socket);
    return true;
}

void WebServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    Reply(request, socket, 404, "text/plain; charset=utf-8", "Not found.\n");
}

QByteArray WebServer::StatusText(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Internal Server Error";
    }
}

void WebServer::Reply(const QHttpServerRequest& request, QTcpSocket* socket, int status,
                      const QByteArray& type, const QByteArray& body, const Headers& extra) {
    const QByteArray connection = request.value("connection");
    const bool http10 = WebListener::Http10(socket);
    const bool keepAlive = http10 && connection.toLower().contains("keep-alive") && status < 400;
    const bool close = connection.compare("close", Qt::CaseInsensitive) == 0 || status >= 400 ||
                       (http10 && !keepAlive);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + StatusText(status) + "\r\n";
    if (!type.isEmpty())
        head += "Content-Type: " + type + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n";
    for (const auto& [name, value] : extra)
        head += name + ": " + value + "\r\n";
    if (close)
        head += "Connection: close\r\n";
    else if (keepAlive)
        head += "Connection: keep-alive\r\n";
    head += "\r\n";
    socket->write(head);
    if (request.method() != QHttpServerRequest::Method::Head)
        socket->write(body);
    if (close)
        socket->disconnectFromHost();
}
