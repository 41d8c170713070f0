// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

class QSocketNotifier;
class QTcpSocket;

// The open Server-Sent Events streams: each event is made once and written to every client.
// A client's unsent bytes are bounded: one that falls MaxBufferedBytes behind is dropped (its
// browser reconnects and is replayed what it missed), so a slow reader never slows the station
// or the other clients. A comment line every HeartbeatMs keeps proxies from closing quiet
// streams.
//
// On Linux a plain TCP stream leaves its QTcpSocket once the head is written: the stream keeps
// its own descriptor, written at once with non-blocking sends, and every stream is watched
// through one epoll descriptor. The event loop then polls one descriptor for all streams
// instead of one each, and an event costs one send per client, not a notifier round trip.
// TLS streams (and other systems) stay on their sockets.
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
    // Streams open to `peer`.
    int ClientsFrom(const QHostAddress& peer) const;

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
    struct Client {
        QPointer<QTcpSocket> socket; // a stream on its socket
        int fd = -1;                 // a stream on its own descriptor
        QByteArray pending;          // what the descriptor did not take yet
        QHostAddress peer;
        bool watchingOut = false;
    };

    bool Write(Client& client, const QByteArray& bytes);
    // Sends what `client` has pending; false when the connection is gone.
    bool Drain(Client& client);
    void WatchOut(Client& client, bool on);
    void Drop(int index, bool slow);
    void ForgetSocket(QTcpSocket* socket);
    int TakeDescriptor(QTcpSocket* socket);
    void Ready();

    std::vector<std::unique_ptr<Client>> pClients;
    QTimer pHeartbeat;
    int pEpoll = -1;
    QSocketNotifier* pEpollNotifier = nullptr;
    int pMaxClients = 64;
    quint64 pEventsSent = 0;
    quint64 pDropped = 0;
};
