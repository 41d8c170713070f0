// SPDX-License-Identifier: GPL-3.0-or-later
#include "PseudoTerminal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal(QObject* parent) : QObject(parent) {
    hostWatch.setInterval(100);
    connect(&hostWatch, &QTimer::timeout, this, &PseudoTerminal::CheckForHost);
}

PseudoTerminal::~PseudoTerminal() {
    delete readable;
    delete writable;
    if (master >= 0)
        ::close(master);
}

bool PseudoTerminal::Open(QString* error) {
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        *error = QStringLiteral("cannot make a pseudo-terminal: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        master = -1;
        return false;
    }
    path = QString::fromLocal8Bit(name);
    // Raw before any host opens it: the default line discipline would echo our lines back to
    // us and turn CR LF into other things. The setting stays with the terminal while the
    // master is open, across the host's closes and reopens.
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    // The slave is the host's to open; keeping it open here would hide the host's comings and
    // goings (the master reports a hang-up only while nobody has the slave open).
    ::close(slave);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    readable = new QSocketNotifier(master, QSocketNotifier::Read, this);
    connect(readable, &QSocketNotifier::activated, this, &PseudoTerminal::OnReadable);
    writable = new QSocketNotifier(master, QSocketNotifier::Write, this);
    writable->setEnabled(false);
    connect(writable, &QSocketNotifier::activated, this, &PseudoTerminal::Flush);
    WatchForHost();
    return true;
}

bool PseudoTerminal::HostConnected() const {
    if (master < 0)
        return false;
    pollfd pfd{master, POLLIN, 0};
    if (::poll(&pfd, 1, 0) < 0)
        return false;
    return (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

void PseudoTerminal::WatchForHost() {
    // No host: reads fail at once and for ever, so the read notifier would spin.
    readable->setEnabled(false);
    writable->setEnabled(false);
    backlog.clear(); // stale by the time a host comes
    if (connected) {
        connected = false;
        emit hostDisconnected();
    }
    hostWatch.start();
}

void PseudoTerminal::CheckForHost() {
    if (connected || !HostConnected())
        return;
    hostWatch.stop();
    connected = true;
    readable->setEnabled(true);
    emit hostConnected();
}

void PseudoTerminal::OnReadable() {
    char buffer[256];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
        for (ssize_t i = 0; i < n; ++i)
            emit received(buffer[i]);
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // EIO (or end of file): the host closed the port. Wait for it to come back.
    WatchForHost();
}

bool PseudoTerminal::Send(const QByteArray& bytes) {
    // Look at the terminal itself rather than wait for the watch or a failed read, so that no
    // line goes to a port that nobody has open.
    if (!connected)
        CheckForHost();
    else if (!HostConnected())
        WatchForHost();
    if (!connected)
        return false;
    if (backlog.size() + bytes.size() > MaxBacklog)
        return false;
    backlog += bytes;
    Flush();
    return true;
}

void PseudoTerminal::Flush() {
    while (!backlog.isEmpty()) {
        const ssize_t n = ::write(master, backlog.constData(), size_t(backlog.size()));
        if (n > 0)
            backlog.remove(0, qsizetype(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // full (EAGAIN), or the host just left (EIO): the watch will notice
    }
    writable->setEnabled(connected && !backlog.isEmpty());
}
