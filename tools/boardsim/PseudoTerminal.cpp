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
    pHostWatch.setInterval(100);
    connect(&pHostWatch, &QTimer::timeout, this, &PseudoTerminal::CheckForHost);
}

PseudoTerminal::~PseudoTerminal() {
    delete pReadable;
    delete pWritable;
    if (pMaster >= 0)
        ::close(pMaster);
}

bool PseudoTerminal::Open(QString* error) {
    int slave = -1;
    char name[256] = {};
    if (::openpty(&pMaster, &slave, name, nullptr, nullptr) != 0) {
        *error = QStringLiteral("cannot make a pseudo-terminal: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        pMaster = -1;
        return false;
    }
    pPath = QString::fromLocal8Bit(name);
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
    ::fcntl(pMaster, F_SETFL, ::fcntl(pMaster, F_GETFL) | O_NONBLOCK);

    pReadable = new QSocketNotifier(pMaster, QSocketNotifier::Read, this);
    connect(pReadable, &QSocketNotifier::activated, this, &PseudoTerminal::OnReadable);
    pWritable = new QSocketNotifier(pMaster, QSocketNotifier::Write, this);
    pWritable->setEnabled(false);
    connect(pWritable, &QSocketNotifier::activated, this, &PseudoTerminal::Flush);
    WatchForHost();
    return true;
}

bool PseudoTerminal::HostConnected() const {
    if (pMaster < 0)
        return false;
    pollfd pfd{pMaster, POLLIN, 0};
    if (::poll(&pfd, 1, 0) < 0)
        return false;
    return (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

void PseudoTerminal::WatchForHost() {
    // No host: reads fail at once and for ever, so the read notifier would spin.
    pReadable->setEnabled(false);
    pWritable->setEnabled(false);
    pBacklog.clear(); // stale by the time a host comes
    if (pConnected) {
        pConnected = false;
        emit hostDisconnected();
    }
    pHostWatch.start();
}

void PseudoTerminal::CheckForHost() {
    if (pConnected || !HostConnected())
        return;
    pHostWatch.stop();
    pConnected = true;
    pReadable->setEnabled(true);
    emit hostConnected();
}

void PseudoTerminal::OnReadable() {
    char buffer[256];
    const ssize_t n = ::read(pMaster, buffer, sizeof buffer);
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
    if (!pConnected)
        CheckForHost();
    else if (!HostConnected())
        WatchForHost();
    if (!pConnected)
        return false;
    if (pBacklog.size() + bytes.size() > MaxBacklog)
        return false;
    pBacklog += bytes;
    Flush();
    return true;
}

void PseudoTerminal::Flush() {
    while (!pBacklog.isEmpty()) {
        const ssize_t n = ::write(pMaster, pBacklog.constData(), size_t(pBacklog.size()));
        if (n > 0)
            pBacklog.remove(0, qsizetype(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // full (EAGAIN), or the host just left (EIO): the watch will notice
    }
    pWritable->setEnabled(pConnected && !pBacklog.isEmpty());
}
