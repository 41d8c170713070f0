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
    if (!OpenRawPty(pMaster, pSlave, pPath))
        return;
    ::fcntl(pMaster, F_SETFL, ::fcntl(pMaster, F_GETFL) | O_NONBLOCK);
    // The slave descriptor stays open for the board's lifetime, so the terminal keeps its raw
    // settings and the master never reports a hang-up while no host has the port open.
    pWritable = new QSocketNotifier(pMaster, QSocketNotifier::Write, this);
    pWritable->setEnabled(false);
    connect(pWritable, &QSocketNotifier::activated, this, &PtyBoard::Flush);
}

PtyBoard::~PtyBoard() {
    closeMaster();
    if (pSlave >= 0)
        ::close(pSlave);
}

void PtyBoard::write(const QByteArray& bytes) {
    pPending += bytes;
    Flush();
}

void PtyBoard::Flush() {
    while (pMaster >= 0 && !pPending.isEmpty()) {
        const ssize_t n = ::write(pMaster, pPending.constData(), size_t(pPending.size()));
        if (n > 0) {
            pPending.remove(0, qsizetype(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break; // terminal full: wait until the host has read
        }
    }
    if (pWritable)
        pWritable->setEnabled(pMaster >= 0 && !pPending.isEmpty());
}

bool PtyBoard::waitForWritten(int timeoutMs) {
    return QTest::qWaitFor([this] { return pPending.isEmpty(); }, timeoutMs);
}

QByteArray PtyBoard::received() {
    char buffer[4096];
    while (pMaster >= 0) {
        const ssize_t n = ::read(pMaster, buffer, sizeof buffer);
        if (n > 0)
            pFromHost.append(buffer, qsizetype(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return pFromHost;
}

bool PtyBoard::waitForReceived(const QByteArray& expected, int timeoutMs) {
    return QTest::qWaitFor([&] { return received().contains(expected); }, timeoutMs);
}

void PtyBoard::closeMaster() {
    if (pWritable) {
        delete pWritable;
        pWritable = nullptr;
    }
    if (pMaster >= 0) {
        ::close(pMaster);
        pMaster = -1;
    }
    pPending.clear();
}
