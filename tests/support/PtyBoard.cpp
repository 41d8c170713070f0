// SPDX-License-Identifier: GPL-3.0-or-later
#include "PtyBoard.h"

#include <QSocketNotifier>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

bool OpenRawPty(int& master, int& slave, QString& slavePath) {
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        master = slave = -1;
        return false;
    }
    slavePath = QString::fromLocal8Bit(name);
    // Raw from the start: bytes written before the host configures the port must not be
    // echoed back or have their CR/LF translated by the default line discipline.
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    // Not inherited by programs a test starts (a broker, a subscriber): a child holding the
    // master would keep the terminal up after it is closed, and an unplug would not show.
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    return true;
}

PtyBoard::PtyBoard(QObject* parent) : QObject(parent) {
    if (!OpenRawPty(master, slave, path))
        return;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // The slave descriptor stays open for the board's lifetime, so the terminal keeps its raw
    // settings and the master never reports a hang-up while no host has the port open.
    writable = new QSocketNotifier(master, QSocketNotifier::Write, this);
    writable->setEnabled(false);
    connect(writable, &QSocketNotifier::activated, this, &PtyBoard::Flush);
}

PtyBoard::~PtyBoard() {
    closeMaster();
    if (slave >= 0)
        ::close(slave);
}

void PtyBoard::write(const QByteArray& bytes) {
    pending += bytes;
    Flush();
}

void PtyBoard::Flush() {
    while (master >= 0 && !pending.isEmpty()) {
        const ssize_t n = ::write(master, pending.constData(), size_t(pending.size()));
        if (n > 0) {
            pending.remove(0, qsizetype(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break; // terminal full: wait until the host has read
        }
    }
    if (writable)
        writable->setEnabled(master >= 0 && !pending.isEmpty());
}

bool PtyBoard::waitForWritten(int timeoutMs) {
    return QTest::qWaitFor([this] { return pending.isEmpty(); }, timeoutMs);
}

QByteArray PtyBoard::received() {
    char buffer[4096];
    while (master >= 0) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0)
            fromHost.append(buffer, qsizetype(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return fromHost;
}

bool PtyBoard::waitForReceived(const QByteArray& expected, int timeoutMs) {
    return QTest::qWaitFor([&] { return received().contains(expected); }, timeoutMs);
}

void PtyBoard::closeMaster() {
    if (writable) {
        delete writable;
        writable = nullptr;
    }
    if (master >= 0) {
        ::close(master);
        master = -1;
    }
    pending.clear();
}
