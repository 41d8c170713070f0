// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <vector>

class QTcpSocket;

// The open Server-Sent Events streams: each event is made once and written to every client.
// A client's unsent bytes are bounded: one that falls MaxBufferedBytes behind is dropped (its
// browser reconnects and is replayed what it missed), so a slow reader never slows the station
// or the other clients. A comment line every HeartbeatMs keeps proxies from closing quiet
// streams.
class EventStream : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 MaxBufferedBytes = 256 * 1024;
    static constexpr int HeartbeatMs = 15000;

    explicit EventStream(QObject* parent = nullptr);
    ~EventStream() override;

    void SetMaxClients(int count) { pMaxClients = count; }
    int MaxClients() const { return pMaxClients; }
    int Clients() const { return int(pClients.size()); }
    bool Full() const { return Clients() >= pMaxClients; }

    // Takes `socket` as a stream: writes the answer's head and `first` (replay, snapshot).
    void Add(QTcpSocket* socket, const QByteArray& first);
    // Writes `event` (a whole "id:/event:/data:" block) to every client.
    void Broadcast(const QByteArray& event);
    // Closes every stream (the server stops).
    void CloseAll();

    quint64 EventsSent() const { return pEventsSent; }
    quint64 Dropped() const { return pDropped; }

    // One event in the stream's format; `data` must hold no line breaks (compact JSON).
    static QByteArray Event(const QByteArray& name, const QByteArray& id, const QByteArray& data);

private:
    bool Write(QTcpSocket* socket, const QByteArray& bytes);
    void Forget(QTcpSocket* socket);

    std::vector<QPointer<QTcpSocket>> pClients;
    QTimer pHeartbeat;
    int pMaxClients = 64;
    quint64 pEventsSent = 0;
    quint64 pDropped = 0;
};
