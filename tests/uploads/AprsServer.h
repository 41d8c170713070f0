// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

// A line-oriented APRS-IS server on 127.0.0.1 for tests: greets, reads the login line, answers
// with a logresp, then records every further line (the packets). `silent` accepts and never
// greets.
class AprsServer : public QObject {
public:
    AprsServer() {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                s->setParent(this);
                if (!silent)
                    s->write("# aprsc 2.1.14-g5e5d6f6 13 Dec 2026 14:14:00 GMT T2TEST "
                             "127.0.0.1:14580\r\n");
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    while (s->canReadLine()) {
                        const QByteArray line = s->readLine();
                        if (!s->property("loggedIn").toBool()) {
                            logins.append(line);
                            s->setProperty("loggedIn", true);
                            const QByteArray call = line.split(' ').value(1);
                            s->write("# logresp " + call + " unverified, server T2TEST\r\n");
                        } else {
                            packets.append(line);
                        }
                    }
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString HostPort() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }

    QTcpServer server;
    bool silent = false;
    QList<QByteArray> logins;
    QList<QByteArray> packets;
};
