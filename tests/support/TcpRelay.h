// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>
#include <vector>

// A relay on loopback between a client and a server the test started: Cut() closes every
// relayed connection and stops listening (the network went away); Listen() again takes the
// same port.
class TcpRelay : public QObject {
public:
    explicit TcpRelay(quint16 target) : pTarget(target) {
        connect(&pServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = pServer.nextPendingConnection())
                Pair(client);
        });
    }
    bool Listen() {
        if (!pServer.listen(QHostAddress::LocalHost, pPort))
            return false;
        pPort = pServer.serverPort();
        return true;
    }
    quint16 Port() const { return pPort; }
    void Cut() {
        pServer.close();
        for (auto& [a, b] : pPairs) {
            if (a)
                a->abort();
            if (b)
                b->abort();
        }
        pPairs.clear();
    }

private:
    void Pair(QTcpSocket* client) {
        client->setParent(this);
        auto* upstream = new QTcpSocket(this);
        const QPointer<QTcpSocket> c(client);
        const QPointer<QTcpSocket> u(upstream);
        connect(client, &QTcpSocket::readyRead, this, [c, u] {
            if (c && u)
                u->write(c->readAll());
        });
        connect(upstream, &QTcpSocket::readyRead, this, [c, u] {
            if (c && u)
                c->write(u->readAll());
        });
        connect(client, &QTcpSocket::disconnected, this, [u] {
            if (u)
                u->disconnectFromHost();
        });
        connect(upstream, &QTcpSocket::disconnected, this, [c] {
            if (c)
                c->disconnectFromHost();
        });
        upstream->connectToHost(QHostAddress::LocalHost, pTarget);
        pPairs.emplace_back(c, u);
    }

    QTcpServer pServer;
    quint16 pTarget;
    quint16 pPort = 0;
    std::vector<std::pair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> pPairs;
};
