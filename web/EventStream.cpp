// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/EventStream.h"

#include "web/WebServer.h"

#include <QSocketNotifier>
#include <QTcpSocket>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// The head has no length, so the answer lasts until the connection closes; "retry: 2000" asks the
// browser to wait two seconds before reconnecting.
const char StreamHead[] = "HTTP/1.1 200 OK\r\n"
                          "Content-Type: text/event-stream; charset=utf-8\r\n"
                          "Cache-Control: no-cache, no-store\r\n"
                          "X-Accel-Buffering: no\r\n"
                          "X-Content-Type-Options: nosniff\r\n"
                          "Referrer-Policy: no-referrer\r\n"
                          "Access-Control-Allow-Origin: *\r\n"
                          "Connection: keep-alive\r\n\r\n"
                          "retry: 2000\n\n";

} // namespace

EventStream::EventStream(QObject* parent) : QObject(parent) {
    pHeartbeat.setInterval(HeartbeatMs);
    // The heartbeat is a comment line, which Broadcast writes but does not count as an event sent.
    connect(&pHeartbeat, &QTimer::timeout, this, [this] { Broadcast(": keep-alive\n\n"); });
#ifdef Q_OS_LINUX
    // If epoll cannot be created, pEpoll stays negative and every stream stays on its socket.
    pEpoll = epoll_create1(EPOLL_CLOEXEC);
    if (pEpoll >= 0) {
        pEpollNotifier = new QSocketNotifier(pEpoll, QSocketNotifier::Read, this);
        // The notifier fires when any watched descriptor is ready; Ready then asks epoll which
        // ones.
        connect(pEpollNotifier, &QSocketNotifier::activated, this, &EventStream::Ready);
    }
#endif
}

EventStream::~EventStream() {
    // Streams are dropped first so their descriptors leave epoll before it is closed.
    CloseAll();
#ifdef Q_OS_LINUX
    delete pEpollNotifier;
    if (pEpoll >= 0)
        ::close(pEpoll);
#endif
}

// With name "wind", id "42" and data "{}" the result is "id: 42\nevent: wind\ndata: {}\n\n"; an
// empty id leaves the id line out. The 24 extra bytes reserved cover the fixed field text.
QByteArray EventStream::Event(const QByteArray& name, const QByteArray& id,
                              const QByteArray& data) {
    QByteArray out;
    out.reserve(data.size() + name.size() + id.size() + 24);
    if (!id.isEmpty())
        out += "id: " + id + '\n';
    out += "event: " + name + "\ndata: " + data + "\n\n";
    return out;
}

int EventStream::ClientsFrom(const QHostAddress& peer) const {
    return int(std::count_if(pClients.cbegin(), pClients.cend(),
                             [&](const std::unique_ptr<Client>& c) { return c->peer == peer; }));
}

// Returns a duplicate of the socket's descriptor registered with epoll for reading, or -1 to keep
// the stream on its socket: no epoll, a TLS socket, an unconnected socket, bytes that would not
// flush, or a failed duplicate or registration.
int EventStream::TakeDescriptor(QTcpSocket* socket) {
#ifdef Q_OS_LINUX
    if (pEpoll < 0 || socket->inherits("QSslSocket") ||
        socket->state() != QAbstractSocket::ConnectedState)
        return -1;
    // An answer before this one on the same connection may still be in the socket's buffer.
    while (socket->bytesToWrite() > 0 && socket->flush()) {
    }
    // Bytes the socket still holds would be lost when it is aborted, so the socket is kept
    // instead.
    if (socket->bytesToWrite() > 0)
        return -1;
    const int fd = ::fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    epoll_event watch{};
    watch.events = EPOLLIN;
    watch.data.fd = fd;
    // If registration fails the duplicate is closed again and the connection stays with the socket
    // alone.
    if (::epoll_ctl(pEpoll, EPOLL_CTL_ADD, fd, &watch) != 0) {
        ::close(fd);
        return -1;
    }
    // Closing the socket's descriptor leaves the connection open on ours. Queued: the server's
    // parser is still handling this socket's request.
    QPointer<QTcpSocket> guarded(socket);
    // The QPointer makes the queued abort do nothing if the socket is deleted first.
    QMetaObject::invokeMethod(
        socket,
        [guarded] {
            if (guarded)
                guarded->abort();
        },
        Qt::QueuedConnection);
    return fd;
#else
    Q_UNUSED(socket);
    return -1;
#endif
}

void EventStream::Add(QTcpSocket* socket, const QByteArray& first) {
    WebListener::BecameStream(socket);
    auto client = std::make_unique<Client>();
    client->peer = socket->peerAddress();
    // The descriptor is tried first; only when that fails does the client keep the socket, and
    // then its disconnection or destruction removes it from the list.
    client->fd = TakeDescriptor(socket);
    if (client->fd < 0) {
        client->socket = socket;
        connect(socket, &QAbstractSocket::disconnected, this,
                [this, socket] { ForgetSocket(socket); });
        connect(socket, &QObject::destroyed, this, [this, socket] { ForgetSocket(socket); });
    }
    pClients.push_back(std::move(client));
    // The client is in the list before the write, so a write that drops it can find it; on failure
    // the heartbeat is not started.
    if (!Write(*pClients.back(), StreamHead + first))
        return;
    if (!pHeartbeat.isActive())
        pHeartbeat.start();
}

// Socket clients write through Qt; descriptor clients append behind pending bytes or send at once,
// so bytes never overtake queued ones. Returns false when the client was dropped, or when its
// socket is gone and it has no descriptor, which leaves it in place.
bool EventStream::Write(Client& client, const QByteArray& bytes) {
    if (bytes.isEmpty())
        return true;
    // The client's position is looked up only when it must be dropped.
    const auto index = [&] {
        return int(
            std::find_if(pClients.begin(), pClients.end(),
                         [&](const std::unique_ptr<Client>& c) { return c.get() == &client; }) -
            pClients.begin());
    };
    if (client.socket) {
        // Qt buffers without limit, so the socket's unsent count is checked: with 250 KiB waiting,
        // a 7 KiB event passes 256 KiB and the client is dropped as slow.
        if (client.socket->bytesToWrite() + bytes.size() > MaxBufferedBytes) {
            Drop(index(), true);
            return false;
        }
        client.socket->write(bytes);
        return true;
    }
    if (client.fd < 0)
        return false;
    // While bytes are pending, new ones queue behind them; the limit counts the whole queue.
    if (!client.pending.isEmpty()) {
        if (client.pending.size() + bytes.size() > MaxBufferedBytes) {
            Drop(index(), true);
            return false;
        }
        client.pending += bytes;
        return true;
    }
#ifdef Q_OS_LINUX
    qsizetype done = 0;
    // Sends until the kernel takes no more; EINTR retries, while any other error or a zero return
    // drops the client, not counted as slow.
    while (done < bytes.size()) {
        const ssize_t n = ::send(client.fd, bytes.constData() + done, size_t(bytes.size() - done),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        Drop(index(), false);
        return false;
    }
    if (done == bytes.size())
        return true;
    // The rest is kept and writability watched, so Ready drains it once the connection can take
    // more.
    if (bytes.size() - done > MaxBufferedBytes) {
        Drop(index(), true);
        return false;
    }
    client.pending = bytes.mid(done);
    WatchOut(client, true);
#endif
    return true;
}

// Sends from the front of the queue, removing what the kernel took, and stops watching writability
// once nothing is left.
bool EventStream::Drain(Client& client) {
#ifdef Q_OS_LINUX
    while (!client.pending.isEmpty()) {
        const ssize_t n = ::send(client.fd, client.pending.constData(),
                                 size_t(client.pending.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            client.pending.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        return false;
    }
    WatchOut(client, !client.pending.isEmpty());
#else
    Q_UNUSED(client);
#endif
    return true;
}

void EventStream::WatchOut(Client& client, bool on) {
#ifdef Q_OS_LINUX
    // epoll is changed only when the wanted state differs; if the change fails, watchingOut keeps
    // its old value and a later call retries.
    if (client.watchingOut == on || client.fd < 0)
        return;
    epoll_event watch{};
    watch.events = on ? uint32_t(EPOLLIN | EPOLLOUT) : uint32_t(EPOLLIN);
    watch.data.fd = client.fd;
    if (::epoll_ctl(pEpoll, EPOLL_CTL_MOD, client.fd, &watch) == 0)
        client.watchingOut = on;
#else
    Q_UNUSED(client);
    Q_UNUSED(on);
#endif
}

void EventStream::Ready() {
#ifdef Q_OS_LINUX
    epoll_event events[32];
    // A zero timeout only collects what is ready now; descriptors beyond 32 stay ready and fire
    // the notifier again.
    const int count = ::epoll_wait(pEpoll, events, 32, 0);
    for (int e = 0; e < count; ++e) {
        const auto found =
            std::find_if(pClients.begin(), pClients.end(), [&](const std::unique_ptr<Client>& c) {
                return c->fd >= 0 && c->fd == events[e].data.fd;
            });
        // An event for a descriptor already dropped is ignored.
        if (found == pClients.end())
            continue;
        const int index = int(found - pClients.begin());
        Client& client = **found;
        bool gone = (events[e].events & (EPOLLERR | EPOLLHUP)) != 0;
        if (!gone && (events[e].events & EPOLLIN)) {
            // A stream's client has nothing more to say: what it sends is read and let go; the
            // end of its side is the end of the stream.
            char scratch[4096];
            for (;;) {
                const ssize_t n = ::recv(client.fd, scratch, sizeof scratch, MSG_DONTWAIT);
                if (n > 0)
                    continue;
                if (n < 0 && errno == EINTR)
                    continue;
                // recv returning 0 means the peer closed; an error other than would-block also
                // ends the stream.
                gone = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                break;
            }
        }
        // Write-readiness drains pending bytes; a failed send ends the stream.
        if (!gone && (events[e].events & EPOLLOUT))
            gone = !Drain(client);
        if (gone)
            Drop(index, false);
    }
#endif
}

void EventStream::Broadcast(const QByteArray& event) {
    // Comment lines such as heartbeats are written but not counted in EventsSent.
    const bool comment = event.startsWith(':');
    for (size_t i = 0; i < pClients.size();) {
        Client& client = *pClients[i];
        // A socket stream that is not connected is skipped, not written.
        if (client.socket && client.socket->state() != QAbstractSocket::ConnectedState) {
            ++i;
            continue;
        }
        // Write may drop this client and shift the next into slot i, so the index advances only
        // when the list did not shrink.
        const size_t before = pClients.size();
        const bool written = Write(client, event);
        if (written && !comment)
            ++pEventsSent;
        if (pClients.size() == before)
            ++i;
    }
}

// The entry leaves the list before its socket is aborted, so any handler run by the abort no
// longer sees it; `slow` alone counts it in Dropped.
void EventStream::Drop(int index, bool slow) {
    if (index < 0 || index >= Clients())
        return;
    std::unique_ptr<Client> client = std::move(pClients[size_t(index)]);
    pClients.erase(pClients.begin() + index);
    if (slow)
        ++pDropped;
    // The heartbeat stops with the last client and restarts in Add.
    if (pClients.empty())
        pHeartbeat.stop();
    if (client->socket)
        client->socket->abort();
#ifdef Q_OS_LINUX
    // The descriptor leaves epoll before it is closed.
    if (client->fd >= 0) {
        ::epoll_ctl(pEpoll, EPOLL_CTL_DEL, client->fd, nullptr);
        ::close(client->fd);
    }
#endif
}

// Removes socket clients whose socket is this one or already cleared by its QPointer; descriptor
// clients never match.
void EventStream::ForgetSocket(QTcpSocket* socket) {
    pClients.erase(std::remove_if(pClients.begin(), pClients.end(),
                                  [socket](const std::unique_ptr<Client>& c) {
                                      return c->fd < 0 && (!c->socket || c->socket == socket);
                                  }),
                   pClients.end());
    if (pClients.empty())
        pHeartbeat.stop();
}

void EventStream::CloseAll() {
    // Dropping from the back shifts no index; none of these count as slow.
    while (!pClients.empty())
        Drop(Clients() - 1, false);
    pHeartbeat.stop();
}
