// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal delivered by the event loop (the self-pipe
// way: the handler only writes a byte), so the application can shut down in order instead of
// dying in the middle of a write. One instance at a time; the default handlers come back when
// it is destroyed.
class ShutdownSignals : public QObject {
    Q_OBJECT
public:
    explicit ShutdownSignals(QObject* parent = nullptr);
    ~ShutdownSignals() override;

    // Whether the handlers are installed (false if the pipe could not be made).
    bool IsActive() const { return pNotifier != nullptr; }

signals:
    void requested(int signalNumber);

private:
    void Drain();

    QSocketNotifier* pNotifier = nullptr;
};
