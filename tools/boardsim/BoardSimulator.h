// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "ReplayScript.h"
#include "SimulatorOptions.h"
#include "WindModel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class PseudoTerminal;

// Decides what the simulated board sends and when: simulated wind, a replayed recording or an
// old board's banner, at the chosen rate, with the chosen faults. Sends only while a host has
// the port open; the schedule (and the wind) pause while nobody listens, so a run with
// --count or --replay delivers all of its lines to the host.
class BoardSimulator : public QObject {
    Q_OBJECT
public:
    BoardSimulator(const SimulatorOptions& options, const ReplayScript& script,
                   PseudoTerminal& terminal, QObject* parent = nullptr);

    // Starts sending (or waits for a host first).
    void Start();
    qint64 LinesSent() const { return pSent; }

signals:
    // The last line has been sent (--count reached or the recording played out).
    void finished();

private:
    void OnHostConnected();
    void OnTick();
    void Schedule();
    bool Done() const;
    // The next thing to send, with the delay in ms before the thing after it.
    QByteArray Next(double* delayToNextMs);
    QByteArray NextWindLine();

    SimulatorOptions pOptions;
    ReplayScript pScript;
    PseudoTerminal& pTerminal;
    WindModel pWind;
    QTimer pTick;
    QElapsedTimer pClock;
    double pIntervalMs;
    double pNextDueMs = 0;
    qsizetype pReplayIndex = 0;
    qint64 pGenerated = 0;   // lines made, sent or not: numbers the fault modes
    qint64 pWrongFields = 0; // lines given a wrong field count so far
    qint64 pSent = 0;        // lines the terminal took
    bool pStarted = false;
    bool pAnnouncedFinish = false;
};
