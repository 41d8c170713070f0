// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/EventStream.h"

#include "web/WebServer.h"

#include <QTcpSocket>

#include <algorithm>

EventStream::EventStream(QObject* parent) : QObject(parent) {
    pHeartbeat.setInterval(HeartbeatMs);
    connect(&pHeartbeat, &QTimer::timeout, this, [this] { Broadcast(": keep-alive\n\n"); });
}

EventStream::~EventStream() {
    CloseAll();
}

QByteArray EventStream::Event(const QByteArray& name, const QByteArray& id,
                              const QByteArray& data) {
    QByteArray out;
    out.reserve(data.size() + name.size() + id.size() + 24);
    if (!id.isEmpty())
        out += "id: " + id + '\n';
    out += "event: " + name + "\ndata: " + data + "\n\n";
    return out;
}

void EventStream::Add(QTcpSocket* socket, const QByteArray& first) {
    WebListener::BecameStream(socket);
    socket->write("HTTP/1.1 200 OK\r\n"
                  "Content-Type: text/event-stream; charset=utf-8\r\n"
                  "Cache-Control: no-cache, no-store\r\n"
                  "X-Accel-Buffering: no\r\n"
                  "X-Content-Type-Options: nosniff\r\n"
                  "Referrer-Policy: no-referrer\r\n"
                  "Connection: keep-alive\r\n\r\n"
                  "retry: 2000\n\n");
    pClients.emplace_back(socket);
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { Forget(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { Forget(socket); });
    if (!Write(socket, first))
        return;
    if (!pHeartbeat.isActive())
        pHeartbeat.start();
}

bool EventStream::Write(QTcpSocket* socket, const QByteArray& bytes) {
    if (bytes.isEmpty())
        return true;
    if (socket->bytesToWrite() + bytes.size() > MaxBufferedBytes) {
        ++pDropped;
        Forget(socket);
        socket->abort();
        return false;
    }
    socket->write(bytes);
    return true;
}

void EventStream::Broadcast(const QByteArray& event) {
    // A copy: dropping a client edits the list.
    const auto clients = pClients;
    for (const QPointer<QTcpSocket>& socket : clients) {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        if (Write(socket, event) && !event.startsWith(':'))
            ++pEventsSent;
    }
}

void EventStream::Forget(QTcpSocket* socket) {
    pClients.erase(std::remove_if(pClients.begin(), pClients.end(),
                                  [socket](const QPointer<QTcpSocket>& s) {
                                      return !s || s.data() == socket;
                                  }),
                   pClients.end());
    if (pClients.empty())
        pHeartbeat.stop();
}

void EventStream::CloseAll() {
    const auto clients = pClients;
    pClients.clear();
    pHeartbeat.stop();
    for (const QPointer<QTcpSocket>& socket : clients)
        if (socket)
            socket->abort();
}
