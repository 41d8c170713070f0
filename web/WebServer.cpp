// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/WebServer.h"

#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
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

} // namespace

// One connection: reads its requests (line, headers and body) as they arrive, hands each whole
// one to the handler, and keeps the time it may take. A child of its socket, so it lives exactly
// as long as the connection.
class WebConnection : public QObject {
public:
    static constexpr qint64 MaxUnsentBytes = 256 * 1024;

    WebConnection(QTcpSocket* socket, const WebListener::Handler* handler)
        : QObject(socket), pSocket(socket), pHandler(handler) {
        pIdle.setSingleShot(true);
        pIdle.setInterval(WebListener::IdleMs);
        connect(&pIdle, &QTimer::timeout, this, &WebConnection::Drop);
        pIdle.start();
        pWaitingSince = NextTurn();
        connect(socket, &QIODevice::readyRead, this, &WebConnection::Arrived);
        connect(socket, &QIODevice::bytesWritten, this, [this] {
            if (!pClosing && !pStream)
                Read();
        });
    }

    void RequestDone() {
        pIdle.start();
        pWaitingSince = NextTurn();
    }
    void BecameStream() {
        pIdle.stop();
        pStream = true;
    }
    bool Http10() const { return pReader.Http10(); }
    // Waiting for a request (none whole since it opened or was last answered), with its answer
    // out: closing it loses nothing but the client's idea of reusing it.
    bool Waiting() const { return !pStream && pSocket->bytesToWrite() == 0; }
    bool Stream() const { return pStream; }
    quint64 WaitingSince() const { return pWaitingSince; }
    void Close() { Drop(); }

private:
    void Arrived() {
        if (pClosing || pStream) {
            pSocket->skip(pSocket->bytesAvailable());
            return;
        }
        Pull();
        Read();
    }

    // Takes what has arrived, up to one byte past the largest request: more waits in the
    // socket (whose own buffer is as bounded), so a client that sends faster than it reads
    // the answers is held back by TCP rather than by this station's memory.
    void Pull() {
        const qint64 room = pReader.Room();
        if (room > 0)
            pReader.Append(pSocket->read(room));
    }

    // Takes every whole request in the buffer, one after the other, while the connection stays
    // open for more.
    void Read() {
        while (!pClosing && !pStream && pSocket->state() == QAbstractSocket::ConnectedState) {
            // Answers the client has not read yet: the next request waits for them to go.
            if (pSocket->bytesToWrite() > MaxUnsentBytes)
                return;
            Pull();
            WebRequest request;
            const HttpRequestReader::Outcome outcome = pReader.Next(request);
            if (outcome == HttpRequestReader::Outcome::Refused) {
                Refuse(pReader.RefusedStatus(), pReader.RefusedText());
                return;
            }
            if (outcome == HttpRequestReader::Outcome::Incomplete)
                return;
            RequestDone();
            (*pHandler)(request, pSocket);
        }
    }

    // Answers once and closes; nothing more on this connection is read.
    void Refuse(int status, const char* text) {
        pClosing = true;
        pIdle.stop();
        pSocket->skip(pSocket->bytesAvailable());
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
        QTimer::singleShot(1000, this, &WebConnection::Drop);
    }

    void Drop() {
        pSocket->abort();
        pSocket->deleteLater();
    }

    QTcpSocket* pSocket;
    const WebListener::Handler* pHandler;
    QTimer pIdle;
    HttpRequestReader pReader; // the bytes read, not yet taken as a request
    quint64 pWaitingSince = 0;
    bool pClosing = false;
    bool pStream = false;
};

namespace {

WebConnection* ConnectionOf(QTcpSocket* socket) {
    return socket ? socket->findChild<WebConnection*>(QLatin1String(GuardName),
                                                      Qt::FindDirectChildrenOnly)
                  : nullptr;
}

} // namespace

WebListener::WebListener(Handler handler, QObject* parent)
    : QTcpServer(parent), pHandler(std::move(handler)) {}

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
    WebConnection* oldest = nullptr;
    for (const Open& open : std::as_const(pConnections)) {
        if (!open.socket || (peer && !(open.peer == *peer)))
            continue;
        WebConnection* connection = ConnectionOf(open.socket);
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
                const WebConnection* connection = ConnectionOf(open.socket);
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
    socket->setReadBufferSize(MaxRequestBytes);
    auto* connection = new WebConnection(socket, &pHandler);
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
}

void WebListener::BecameStream(QTcpSocket* socket) {
    if (WebConnection* connection = ConnectionOf(socket))
        connection->BecameStream();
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

void WebServer::Reply(const WebRequest& request, QTcpSocket* socket, int status,
                      const QByteArray& type, const QByteArray& body, const Headers& extra) {
    const QByteArray connection = request.value("connection");
    const bool http10 = request.Http10();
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
    if (request.method() != WebRequest::Method::Head)
        socket->write(body);
    if (close)
        socket->disconnectFromHost();
}
