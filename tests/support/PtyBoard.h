// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// Opens a pseudo-terminal in raw mode, both ends close-on-exec; `slavePath` is the port a host
// opens. False, with both descriptors -1, when there is none.
bool OpenRawPty(int& master, int& slave, QString& slavePath);

// A simulated interface board on a pseudo-terminal: the host opens slavePath() as its serial
// port; the test writes the board's bytes to the master side and reads back what the host
// sent. The terminal is raw (no echo, no CR/LF translation) and the master never blocks, so
// the test and the receiver can share one thread. closeMaster() is the cable being pulled.
class PtyBoard : public QObject {
    Q_OBJECT
public:
    explicit PtyBoard(QObject* parent = nullptr);
    ~PtyBoard() override;

    bool isOpen() const { return pMaster >= 0; }
    // The device path the host opens, e.g. "/dev/pts/5".
    QString slavePath() const { return pPath; }

    // Queues bytes for the host. They go out as the terminal accepts them (at once for short
    // writes, as the host reads for long ones), so write() never blocks the event loop.
    void write(const QByteArray& bytes);
    // Waits, running the event loop, until every queued byte has gone to the terminal.
    bool waitForWritten(int timeoutMs = 5000);

    // Everything the host has written so far (reads what is waiting first).
    QByteArray received();
    // Waits, running the event loop, until received() contains `expected`.
    bool waitForReceived(const QByteArray& expected, int timeoutMs = 5000);

    // Closes the master: the host side sees the device vanish.
    void closeMaster();

private:
    void Flush();

    int pMaster = -1;
    int pSlave = -1;
    QString pPath;
    QByteArray pPending;
    QByteArray pFromHost;
    QSocketNotifier* pWritable = nullptr;
};
