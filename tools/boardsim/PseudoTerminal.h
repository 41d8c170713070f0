// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

// The board's end of a pseudo-terminal. The host opens SlavePath() as a serial port and may
// close and reopen it at will: the master stays open throughout. While no host has the port
// open the master reports a hang-up (reads fail with EIO); the terminal is then watched on a
// timer rather than by a notifier that would fire without pause.
class PseudoTerminal : public QObject {
    Q_OBJECT
public:
    explicit PseudoTerminal(QObject* parent = nullptr);
    ~PseudoTerminal() override;

    // Makes the pseudo-terminal (raw: no echo, no CR/LF translation). False with `error` set
    // when the system has none to give.
    bool Open(QString* error);
    QString SlavePath() const { return pPath; }
    // Whether a host has the port open now, as the terminal says.
    bool HostConnected() const;
    // Whether a host had it open when last looked at (signals below tell the changes).
    bool IsConnected() const { return pConnected; }

    // Sends bytes to the host. Returns false when they were dropped: no host has the port
    // open (as a real board's bytes are lost on an unplugged cable), or the host has stopped
    // reading and the terminal and our small backlog are full.
    bool Send(const QByteArray& bytes);

    // Most bytes kept waiting for a host that reads slowly.
    static constexpr qsizetype MaxBacklog = 4096;

signals:
    // A byte written by the host.
    void received(char byte);
    void hostConnected();
    void hostDisconnected();

private:
    void OnReadable();
    void Flush();
    void WatchForHost();
    void CheckForHost();

    int pMaster = -1;
    QString pPath;
    QByteArray pBacklog;
    QSocketNotifier* pReadable = nullptr;
    QSocketNotifier* pWritable = nullptr;
    QTimer pHostWatch;
    bool pConnected = false;
};
