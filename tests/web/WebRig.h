// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real station on a simulated board, serving its web front end on a port the system chooses
// on 127.0.0.1, and a small HTTP client that speaks on a plain socket so tests can send what
// browsers never would.
#include "FixedSerialPorts.h"
#include "InstrumentLines.h"
#include "PtyBoard.h"
#include "TempFolders.h"

#include "output/StationMessage.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "station/WindStation.h"
#include "web/WebOutput.h"

#include <QFile>
#include <QMap>
#include <QSslSocket>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

struct WebRig {
    TempFolders folders;
    platform::ScopedFolders scopedFolders{&folders};
    std::unique_ptr<PtyBoard> board = std::make_unique<PtyBoard>();
    QString link = folders.Path(QStringLiteral("ttyVentaro"));
    FixedSerialPorts ports{{link}};
    platform::ScopedSerialPorts scopedPorts{&ports};
    std::unique_ptr<WindStation> station;
    QList<StationMessage> messages;
    int readings = 0;

    WebRig() {
        QFile::link(board->slavePath(), link);
        PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(folders.Documents());
        SettingsCatalogue::InstallMqttDefaults();
        settings::SerialPortStr.Set(link);
        settings::WebPort.Set(qint32(0));
        settings::WebBind.Set(QStringLiteral("127.0.0.1"));
    }
    ~WebRig() {
        if (station)
            station->StopOutputs();
    }

    // Starts the station as a front end does; true when the web is served.
    bool Start() {
        station = std::make_unique<WindStation>();
        QObject::connect(station.get(), &WindStation::outputMessage,
                         [this](const StationMessage& m) { messages << m; });
        QObject::connect(station.get(), &WindStation::readingTaken,
                         [this](const StationReading&) { ++readings; });
        station->StartHistory();
        station->Init(0);
        station->ApplyOutputSettings();
        return Web() && Web()->Serving();
    }
    WebOutput* Web() const { return station->Output<WebOutput>(); }
    quint16 Port() const { return Web()->Port(); }
    // Sends one board line and waits until the station took it.
    bool Line(int period, int vane) {
        const int before = readings;
        board->write(InstrumentLine(period, vane));
        return QTest::qWaitFor([&] { return readings > before; });
    }
    bool Said(const QString& part) const {
        for (const StationMessage& m : messages)
            if (m.text.contains(part))
                return true;
        return false;
    }
};

// One HTTP answer as it came off the wire.
struct Answer {
    int status = 0;                       // 0: the connection closed without an answer
    QByteArray statusLine;                // "HTTP/1.1 200 OK"
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    bool closed = false; // the server closed the connection after it
    QByteArray Header(const char* name) const { return headers.value(QByteArray(name)); }
};

inline Answer Parse(const QByteArray& raw) {
    Answer answer;
    const int end = raw.indexOf("\r\n\r\n");
    if (end < 0 || !raw.startsWith("HTTP/1.1 "))
        return answer;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    answer.status = lines.first().mid(9, 3).toInt();
    answer.statusLine = lines.first().trimmed();
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            answer.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                  lines[i].mid(colon + 1).trimmed());
    }
    answer.body = raw.mid(end + 4);
    return answer;
}

// Sends `request` as given to `host` and reads until the server closes.
inline Answer SendTo(const QHostAddress& host, quint16 port, const QByteArray& request) {
    QTcpSocket s;
    s.connectToHost(host, port);
    if (!s.waitForConnected(5000))
        return {};
    s.write(request);
    QByteArray raw;
    (void)QTest::qWaitFor(
        [&] {
            raw += s.readAll();
            return s.state() == QAbstractSocket::UnconnectedState;
        },
        5000);
    raw += s.readAll();
    Answer answer = Parse(raw);
    answer.closed = s.state() == QAbstractSocket::UnconnectedState;
    return answer;
}

// Sends `request` as given and reads until the server closes.
inline Answer Send(quint16 port, const QByteArray& request, QTcpSocket* socket = nullptr) {
    QTcpSocket plain;
    QTcpSocket* s = socket ? socket : &plain;
    if (auto* tls = qobject_cast<QSslSocket*>(s)) {
        tls->connectToHostEncrypted(QStringLiteral("localhost"), port);
        // The server shares this thread: wait by running the event loop.
        if (!QTest::qWaitFor([tls] { return tls->isEncrypted(); }, 5000))
            return {};
    } else {
        s->connectToHost(QHostAddress::LocalHost, port);
        if (!s->waitForConnected(5000))
            return {};
    }
    s->write(request);
    QByteArray raw;
    (void)QTest::qWaitFor(
        [&] {
            raw += s->readAll();
            return s->state() == QAbstractSocket::UnconnectedState;
        },
        5000);
    raw += s->readAll();
    Answer answer = Parse(raw);
    answer.closed = s->state() == QAbstractSocket::UnconnectedState;
    return answer;
}

inline QByteArray Get(const QByteArray& target, const QByteArray& more = {}) {
    return "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n" + more +
           "\r\n";
}

// A live event stream read as it comes.
struct StreamClient {
    QTcpSocket socket;
    QByteArray received;

    bool Open(quint16 port, const QByteArray& target = "/api/v1/events",
              const QByteArray& more = {}, const QHostAddress& host = QHostAddress::LocalHost) {
        socket.connectToHost(host, port);
        if (!socket.waitForConnected(5000))
            return false;
        socket.write("GET " + target + " HTTP/1.1\r\nHost: localhost\r\n" + more + "\r\n");
        QObject::connect(&socket, &QIODevice::readyRead, [this] { received += socket.readAll(); });
        return WaitFor("\r\n\r\n");
    }
    bool WaitFor(const QByteArray& part, int timeoutMs = 5000) {
        return QTest::qWaitFor([&] { return received.contains(part); }, timeoutMs);
    }
    int Count(const QByteArray& part) const { return int(received.count(part)); }
    // The data of the last event named `name`.
    QByteArray LastData(const QByteArray& name) const {
        const int at = received.lastIndexOf("event: " + name + "\ndata: ");
        if (at < 0)
            return {};
        const int start = received.indexOf("data: ", at) + 6;
        return received.mid(start, received.indexOf('\n', start) - start);
    }
};
