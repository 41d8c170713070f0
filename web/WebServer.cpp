// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/WebServer.h"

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
    bool Http10() const { return pHttp10; }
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
        const qint64 room = WebListener::MaxRequestBytes + 1 - pBuffer.size();
        if (room > 0)
            pBuffer += pSocket->read(room);
    }

    // Takes every whole request in the buffer, one after the other, while the connection stays
    // open for more.
    void Read() {
        while (!pClosing && !pStream && pSocket->state() == QAbstractSocket::ConnectedState) {
            // Answers the client has not read yet: the next request waits for them to go.
            if (pSocket->bytesToWrite() > MaxUnsentBytes)
                return;
            Pull();
            if (!pHeadDone && !ReadHead())
                return;
            if (pHeadDone && !ReadBody())
                return;
            if (!pHeadDone || pClosing)
                return;
            WebRequest request = std::move(pRequest);
            pRequest = WebRequest();
            pHeadDone = false;
            pChunked = false;
            pDeclared = 0;
            RequestDone();
            (*pHandler)(request, pSocket);
        }
    }

    // The request line and headers; false while they are incomplete or were refused.
    bool ReadHead() {
        // Empty lines before a request line are allowed.
        qsizetype skip = 0;
        while (skip < pBuffer.size() && (pBuffer[skip] == '\r' || pBuffer[skip] == '\n'))
            ++skip;
        pBuffer.remove(0, skip);
        const qsizetype lineEnd = pBuffer.indexOf('\n');
        const QByteArrayView first =
            lineEnd < 0 ? QByteArrayView(pBuffer) : QByteArrayView(pBuffer).first(lineEnd);
        const LineShape shape = ShapeOf(first, lineEnd >= 0);
        if (shape == LineShape::Bad)
            return Refuse(400, "The request is not HTTP.");
        qsizetype end = pBuffer.indexOf("\r\n\r\n");
        qsizetype endSize = 4;
        const qsizetype bare = pBuffer.indexOf("\n\n");
        if (bare >= 0 && (end < 0 || bare < end)) {
            end = bare;
            endSize = 2;
        }
        if (end < 0) {
            if (pBuffer.size() > WebListener::MaxRequestBytes)
                return Refuse(431, "The request's headers are too large.");
            return false;
        }
        const qint64 headSize = end + endSize;
        if (headSize > WebListener::MaxRequestBytes)
            return Refuse(431, "The request's headers are too large.");
        pHttp10 = shape == LineShape::Http10;
        pRequest.pHttp10 = pHttp10;
        const QList<QByteArray> lines = pBuffer.first(end).split('\n');
        if (const char* why = ParseLine(lines.first().trimmed()))
            return Refuse(400, why);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r'))
                line.chop(1);
            const qsizetype colon = line.indexOf(':');
            // A name is a token: no spaces, no folded continuation lines.
            if (colon <= 0 || line.first(colon).contains(' ') || line.first(colon).contains('\t'))
                return Refuse(400, "A header line is not a name, a colon and a value.");
            pRequest.pHeaders.append({line.first(colon), line.sliced(colon + 1).trimmed()});
        }
        if (const char* why = ReadFraming())
            return Refuse(400, why);
        pBuffer.remove(0, headSize);
        pHeadBytes = headSize;
        pHeadDone = true;
        if (pDeclared > WebListener::MaxRequestBytes - headSize)
            return Refuse(413, "The request is too large.");
        return true;
    }

    // The method and target of a request line already known to be "METHOD target HTTP/1.x".
    const char* ParseLine(const QByteArray& line) {
        const QList<QByteArray> parts = line.split(' ');
        const QByteArray& method = parts[0];
        pRequest.pMethod = method == "GET"    ? WebRequest::Method::Get
                           : method == "HEAD" ? WebRequest::Method::Head
                           : method == "POST" ? WebRequest::Method::Post
                                              : WebRequest::Method::Other;
        pRequest.pUrl = QUrl::fromEncoded(parts[1], QUrl::TolerantMode);
        if (!pRequest.pUrl.isValid())
            return "The request's target is not a valid address.";
        return nullptr;
    }

    // How the body's end is known: a length, chunks, or no body at all.
    const char* ReadFraming() {
        int lengths = 0;
        for (const auto& [name, value] : std::as_const(pRequest.pHeaders)) {
            if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
                // Two lengths make the body's end ambiguous (request smuggling behind a proxy
                // that reads the other one).
                if (++lengths > 1)
                    return "The request has more than one Content-Length.";
                bool number = !value.isEmpty();
                for (const char c : value)
                    number = number && c >= '0' && c <= '9';
                pDeclared = number && value.size() <= 18 ? value.toLongLong() : -1;
                if (pDeclared < 0)
                    return "The request's Content-Length is not a number.";
            } else if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
                if (value.compare("chunked", Qt::CaseInsensitive) != 0)
                    return "Only the chunked transfer encoding is understood.";
                pChunked = true;
            }
        }
        if (pChunked && lengths > 0)
            return "The request has both Content-Length and Transfer-Encoding.";
        return nullptr;
    }

    // The body; false while it is incomplete or was refused.
    bool ReadBody() {
        if (!pChunked) {
            if (pBuffer.size() < pDeclared)
                return false;
            pRequest.pBody = pBuffer.first(pDeclared);
            pBuffer.remove(0, pDeclared);
            return true;
        }
        const Chunks chunks = Dechunk(pBuffer);
        if (chunks.bad)
            return Refuse(400, "The request's chunks cannot be read.");
        if (chunks.used == 0) {
            if (pHeadBytes + pBuffer.size() > WebListener::MaxRequestBytes)
                return Refuse(413, "The request is too large.");
            return false;
        }
        if (pHeadBytes + chunks.used > WebListener::MaxRequestBytes)
            return Refuse(413, "The request is too large.");
        pRequest.pBody = chunks.body;
        pBuffer.remove(0, chunks.used);
        return true;
    }

    struct Chunks {
        QByteArray body;
        qsizetype used = 0; // 0: not complete yet
        bool bad = false;
    };
    // A chunked body at the start of `bytes`: "SIZE[;ext]\r\n DATA \r\n" ... "0\r\n" trailers
    // "\r\n".
    static Chunks Dechunk(const QByteArray& bytes) {
        Chunks out;
        qsizetype at = 0;
        for (;;) {
            const qsizetype lineEnd = bytes.indexOf('\n', at);
            if (lineEnd < 0)
                return out;
            QByteArray size = bytes.mid(at, lineEnd - at).trimmed();
            if (const qsizetype ext = size.indexOf(';'); ext >= 0)
                size.truncate(ext);
            bool ok = false;
            const qint64 n = size.size() <= 8 ? size.trimmed().toLongLong(&ok, 16) : -1;
            if (!ok || n < 0) {
                out.bad = true;
                return out;
            }
            at = lineEnd + 1;
            if (n == 0) {
                // Trailers, up to an empty line.
                for (;;) {
                    const qsizetype end = bytes.indexOf('\n', at);
                    if (end < 0)
                        return out;
                    const bool empty = end == at || (end == at + 1 && bytes[at] == '\r');
                    at = end + 1;
                    if (empty) {
                        out.used = at;
                        return out;
                    }
                }
            }
            if (bytes.size() < at + n + 1)
                return out;
            out.body += bytes.mid(at, n);
            at += n;
            if (bytes[at] == '\r')
                ++at;
            if (at >= bytes.size())
                return out;
            if (bytes[at] != '\n') {
                out.bad = true;
                return out;
            }
            ++at;
        }
    }

    // Answers once and closes; nothing more on this connection is read.
    bool Refuse(int status, const char* text) {
        pClosing = true;
        pIdle.stop();
        pBuffer.clear();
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
        return false;
    }

    void Drop() {
        pSocket->abort();
        pSocket->deleteLater();
    }

    QTcpSocket* pSocket;
    const WebListener::Handler* pHandler;
    QTimer pIdle;
    QByteArray pBuffer; // read, not yet taken as a request
    WebRequest pRequest;
    qint64 pHeadBytes = 0;
    qint64 pDeclared = 0;
    quint64 pWaitingSince = 0;
    bool pHeadDone = false;
    bool pChunked = false;
    bool pHttp10 = false;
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

QByteArray WebRequest::value(QByteArrayView name) const {
    for (const auto& [key, value] : pHeaders)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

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
