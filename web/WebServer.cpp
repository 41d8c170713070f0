// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/WebServer.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace {

const char* const IdleTimerName = "ventaroIdleTimer";

QTimer* IdleTimer(QTcpSocket* socket) {
    return socket->property(IdleTimerName).value<QTimer*>();
}

} // namespace

WebListener::WebListener(QObject* parent) : QTcpServer(parent) {}

void WebListener::SetTls(const QSslConfiguration& configuration) {
    pTls = std::make_unique<QSslConfiguration>(configuration);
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
    if (pOpen >= pMaxConnections) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++pOpen;
    connect(socket, &QObject::destroyed, this, [this] { --pOpen; });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);

    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(IdleMs);
    QPointer<QTcpSocket> guarded(socket);
    connect(idle, &QTimer::timeout, socket, [guarded] {
        if (guarded)
            guarded->abort();
    });
    socket->setProperty(IdleTimerName, QVariant::fromValue(idle));
    idle->start();
    // Connected before the parser's own handler, so it sees the bytes first.
    connect(socket, &QIODevice::readyRead, socket, [guarded] {
        if (guarded && guarded->bytesAvailable() > MaxRequestBytes) {
            guarded->write("HTTP/1.1 413 Content Too Large\r\nContent-Length: 0\r\n"
                           "Connection: close\r\n\r\n");
            guarded->disconnectFromHost();
            if (guarded && guarded->state() != QAbstractSocket::UnconnectedState)
                QTimer::singleShot(1000, guarded, [guarded] {
                    if (guarded)
                        guarded->abort();
                });
        }
    });
    if (pTls) {
        auto* tls = static_cast<QSslSocket*>(socket);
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
    if (QTimer* idle = IdleTimer(socket))
        idle->start();
}

void WebListener::BecameStream(QTcpSocket* socket) {
    if (QTimer* idle = IdleTimer(socket))
        idle->stop();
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
    const bool close =
        request.value("connection").compare("close", Qt::CaseInsensitive) == 0 || status >= 400;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + StatusText(status) + "\r\n";
    if (!type.isEmpty())
        head += "Content-Type: " + type + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n";
    for (const auto& [name, value] : extra)
        head += name + ": " + value + "\r\n";
    if (close)
        head += "Connection: close\r\n";
    head += "\r\n";
    socket->write(head);
    if (request.method() != QHttpServerRequest::Method::Head)
        socket->write(body);
    if (close)
        socket->disconnectFromHost();
}
