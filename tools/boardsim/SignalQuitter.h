// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a clean QCoreApplication::quit(), so the simulator can tidy
// up (remove its link) before it exits. The handler only writes a byte to a pipe; the quit
// happens in the event loop.
class SignalQuitter : public QObject {
    Q_OBJECT
public:
    explicit SignalQuitter(QObject* parent = nullptr);
    ~SignalQuitter() override;
    bool IsValid() const { return pNotifier != nullptr; }
    // The signal that ended the run, 0 while none has arrived.
    int Received() const { return pReceived; }

private:
    void OnSignal();

    QSocketNotifier* pNotifier = nullptr;
    int pReceived = 0;
};
