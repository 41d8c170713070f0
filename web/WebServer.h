// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "web/HttpRequestReader.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <memory>

class QTcpSocket;

// The web server: a listening socket, plain TCP or TLS when a configuration is given, and an
// HTTP/1.x reader on each connection that hands every whole request to one function, which
// answers on the socket (plain answers, or a stream kept open). Qt HTTP Server is not used: its
// server class loads the TLS library (megabytes) even for plain HTTP, and this one loads it only
// for HTTPS. Each connection is guarded:
// - at most `MaxConnections` open at once, and a quarter of them (at least
//   `MinConnectionsPerPeer`) from one peer address, so that one host holding idle sockets
//   cannot lock the others out. A newcomer past either cap makes room by closing the oldest
//   connection (of that peer when it is the peer's cap) that is waiting for a request, one that
//   has not sent a whole request since it opened or since its last answer; when every
//   connection is busy the newcomer is closed. Either way `connectionRefused` says so. Loopback
//   peers share only the total cap: behind a reverse proxy on this computer every visitor
//   comes from there;
// - a connection that does not finish a request within `IdleMs` of opening or of its last
//   answer is closed, however steadily it dribbles (streams are exempt);
// - a request line that is not "METHOD target HTTP/1.x", or bytes that cannot start one (a TLS
//   handshake on the plain port), a header line without a name and colon, a Content-Length
//   that is not a number or comes twice, or a Transfer-Encoding other than chunked, are
//   answered 400 and the connection closed;
// - a client that sends requests faster than it reads the answers is read no further while
//   256 KiB of answers wait for it, so its bytes wait in TCP, not in memory;
// - a request (line, headers and body together) larger than `MaxRequestBytes`, or one that
//   declares a body that would make it so, is answered once, 431 while its headers are still
//   coming and 413 after, and the connection closed. The parser never sees those bytes.
class WebListener : public QTcpServer {
    Q_OBJECT
public:
    using Handler = std::function<void(const WebRequest&, QTcpSocket*)>;

    static constexpr int IdleMs = 10000;
    static constexpr qint64 MaxRequestBytes = HttpRequestReader::MaxRequestBytes;
    static constexpr int MinConnectionsPerPeer = 8;

    explicit WebListener(Handler handler, QObject* parent = nullptr);
    void SetTls(const QSslConfiguration& configuration);
    void SetMaxConnections(int count) { pMaxConnections = count; }
    int OpenConnections() const { return int(pConnections.size()); }
    // How many connections one peer address may hold with `total` allowed in all.
    static int MaxPerPeer(int total);
    // Whether `address` is this computer (exempt from the per-peer caps).
    static bool Loopback(const QHostAddress& address);

    // `socket` now carries a stream: it may stay quiet between events.
    static void BecameStream(QTcpSocket* socket);

signals:
    // A connection from `peer` was closed to keep to the caps: the newcomer itself when
    // `newcomer`, else an older one waiting for a request.
    void connectionRefused(const QHostAddress& peer, bool newcomer);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Open {
        QPointer<QTcpSocket> socket;
        QHostAddress peer;
        const QObject* key; // the connection's watcher, which outlives the pointer above
    };
    // Closes the connection waiting longest for a request, among those of `peer` (every one
    // when null); false when none is waiting.
    bool CloseOldestWaiting(const QHostAddress* peer);

    Handler pHandler;
    // Made only for HTTPS: a TLS configuration loads the TLS library.
    std::unique_ptr<QSslConfiguration> pTls;
    int pMaxConnections = 128;
    QList<Open> pConnections; // open, oldest first (streams on their own descriptor leave)
};

// Answers written on a connection.
class WebServer {
public:
    using Headers = WebRequest::Headers;

    // Writes a whole answer. HEAD requests get the headers only. The connection closes once it
    // is written after "Connection: close", an error, or HTTP/1.0 without "Connection:
    // keep-alive".
    static void Reply(const WebRequest& request, QTcpSocket* socket, int status,
                      const QByteArray& type, const QByteArray& body, const Headers& extra = {});
    static QByteArray StatusText(int status);
};
