// SPDX-License-Identifier: GPL-3.0-or-later
// A tiny web server for long runs of the program: it answers every request with an empty
// "200 OK" and appends the request target (path and query) to a file, one per line, flushed at
// once, so a script can count the posts while the run goes on.
//
//     ventaro-soak-server <requests-file> <port-file>
//
// It listens on 127.0.0.1 on a free port, which it writes into <port-file> when ready.
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

namespace {

// Requests are small GETs; anything longer than this without a blank line is dropped.
constexpr qsizetype MaxHeaderBytes = 64 * 1024;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <requests-file> <port-file>\n", argv[0]);
        return 2;
    }
    QFile requests(QString::fromLocal8Bit(argv[1]));
    if (!requests.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    QHash<QTcpSocket*, QByteArray> pending;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [&pending, socket] {
                pending.remove(socket);
                socket->deleteLater();
            });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                QByteArray& buffer = pending[socket];
                buffer += socket->readAll();
                qsizetype end;
                while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
                    const QByteArray head = buffer.left(end);
                    buffer.remove(0, end + 4);
                    const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
                    requests.write((words.size() >= 2 ? words[1] : QByteArray("?")) + '\n');
                    requests.flush();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
                }
                if (buffer.size() > MaxHeaderBytes)
                    socket->abort();
            });
        }
    });
    QSaveFile portFile(QString::fromLocal8Bit(argv[2]));
    if (!portFile.open(QIODevice::WriteOnly) ||
        portFile.write(QByteArray::number(server.serverPort()) + '\n') < 0 || !portFile.commit()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return app.exec();
}
