// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QTcpServer>

#include <functional>
#include <memory>

class QHttpServerRequest;
class QTcpSocket;

// The listening socket of the web server: plain TCP, or TLS when a configuration is given. It
// guards the parser behind it, seeing every connection's bytes before the parser does:
// - at most `MaxConnections` open at once (the rest are closed at once);
// - a connection that does not finish a request within `IdleMs` of opening or of its last
//   answer is closed, however steadily it dribbles (streams are exempt);
// - a request line that is not "METHOD target HTTP/1.x", or bytes that cannot start one (a TLS
//   handshake on the plain port), are answered 400 and the connection closed;
// - a request (line, headers and body together) larger than `MaxRequestBytes`, or one that
//   declares a body that would make it so, is answered once, 431 while its headers are still
//   coming and 413 after, and the connection closed. The parser never sees those bytes.
class WebListener : public QTcpServer {
    Q_OBJECT
public:
    static constexpr int IdleMs = 10000;
    static constexpr qint64 MaxRequestBytes = 64 * 1024;

    explicit WebListener(QObject* parent = nullptr);
    void SetTls(const QSslConfiguration& configuration);
    void SetMaxConnections(int count) { pMaxConnections = count; }
    int OpenConnections() const { return pOpen; }

    // A request on `socket` was answered: its idle time starts again.
    static void RequestDone(QTcpSocket* socket);
    // `socket` now carries a stream: it may stay quiet between events.
    static void BecameStream(QTcpSocket* socket);
    // The request being answered on `socket` came as HTTP/1.0.
    static bool Http10(QTcpSocket* socket);

signals:
    // A connection is about to be handed on: whatever parses it must exist by now.
    void connectionArriving();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // Made only for HTTPS: a TLS configuration loads the TLS library.
    std::unique_ptr<QSslConfiguration> pTls;
    int pMaxConnections = 128;
    int pOpen = 0;
};

// Qt HTTP Server's parser, with every parsed request handed to one function that answers on
// the socket (plain answers, or a stream kept open).
class WebServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<void(const QHttpServerRequest&, QTcpSocket*)>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    explicit WebServer(Handler handler, QObject* parent = nullptr);

    // Writes a whole answer. HEAD requests get the headers only. The connection closes once it
    // is written after "Connection: close", an error, or HTTP/1.0 without "Connection:
    // keep-alive".
    static void Reply(const QHttpServerRequest& request, QTcpSocket* socket, int status,
                      const QByteArray& type, const QByteArray& body, const Headers& extra = {});
    static QByteArray StatusText(int status);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Handler pHandler;
};
