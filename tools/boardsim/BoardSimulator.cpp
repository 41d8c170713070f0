// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardSimulator.h"

#include "InstrumentLine.h"
#include "PseudoTerminal.h"

#include <cmath>

namespace {

// After a stall (the machine suspended, the process stopped) resume the rate from now rather
// than send everything that fell due in one burst.
constexpr double MaxLagMs = 1000.0;
// Lines sent in one go when the timer fires late.
constexpr int MaxBurst = 64;

} // namespace

BoardSimulator::BoardSimulator(const SimulatorOptions& options, const ReplayScript& script,
                               PseudoTerminal& terminal, QObject* parent)
    : QObject(parent), pOptions(options), pScript(script), pTerminal(terminal), pWind(options.seed),
      pIntervalMs(1000.0 / options.rate) {
    pTick.setSingleShot(true);
    pTick.setTimerType(Qt::PreciseTimer);
    connect(&pTick, &QTimer::timeout, this, &BoardSimulator::OnTick);
    connect(&terminal, &PseudoTerminal::hostConnected, this, &BoardSimulator::OnHostConnected);
    connect(&terminal, &PseudoTerminal::hostDisconnected, &pTick, &QTimer::stop);
}

void BoardSimulator::Start() {
    pStarted = true;
    pClock.start();
    if (pTerminal.IsConnected())
        OnHostConnected();
}

void BoardSimulator::OnHostConnected() {
    if (!pStarted || pOptions.silent)
        return;
    // The first line goes at once (or after its recorded delay); the rest follow the rate.
    pNextDueMs = double(pClock.elapsed());
    if (!pOptions.replay.isEmpty() && pReplayIndex < pScript.Entries().size())
        pNextDueMs += double(qMax<qint64>(0, pScript.Entries().at(pReplayIndex).delayMs));
    Schedule();
}

bool BoardSimulator::Done() const {
    if (pOptions.count >= 0 && pSent >= pOptions.count)
        return true;
    return !pOptions.replay.isEmpty() && pReplayIndex >= pScript.Entries().size();
}

void BoardSimulator::Schedule() {
    if (Done()) {
        if (!pAnnouncedFinish) {
            pAnnouncedFinish = true;
            emit finished();
        }
        return;
    }
    const double wait = pNextDueMs - double(pClock.nsecsElapsed()) / 1e6;
    pTick.start(int(std::ceil(qBound(0.0, wait, 3600e3))));
}

void BoardSimulator::OnTick() {
    if (!pTerminal.IsConnected() && !pTerminal.HostConnected())
        return; // hostConnected restarts the schedule
    const double now = double(pClock.nsecsElapsed()) / 1e6;
    if (now - pNextDueMs > MaxLagMs)
        pNextDueMs = now;
    for (int burst = 0; burst < MaxBurst && !Done() && pNextDueMs <= now; ++burst) {
        double delayToNext = pIntervalMs;
        const QByteArray bytes = Next(&delayToNext);
        if (pTerminal.Send(bytes))
            ++pSent;
        else if (!pTerminal.IsConnected())
            return; // the host left; resume when it is back
        pNextDueMs += delayToNext;
    }
    Schedule();
}

QByteArray BoardSimulator::Next(double* delayToNextMs) {
    const QByteArray lineEnd = pOptions.noLineEnds ? QByteArray() : InstrumentLine::LineEnd();
    if (!pOptions.replay.isEmpty()) {
        const QByteArray line = pScript.Entries().at(pReplayIndex++).line;
        if (pReplayIndex < pScript.Entries().size() &&
            pScript.Entries().at(pReplayIndex).delayMs >= 0)
            *delayToNextMs = double(pScript.Entries().at(pReplayIndex).delayMs);
        return line + lineEnd;
    }
    if (pOptions.oldFirmware) {
        // Old boards announce themselves in words, with spaces, instead of sending lines.
        const int version = pOptions.firmwareGiven ? pOptions.firmware : 105;
        return "Ventaro Multi firmware " + QByteArray::number(version) + lineEnd;
    }
    return NextWindLine();
}

QByteArray BoardSimulator::NextWindLine() {
    pWind.Advance(pIntervalMs / 1000.0);
    ++pGenerated;
    const InstrumentLine line({pWind.RotorPeriodMs(), pWind.VaneCount(), pOptions.firmware});
    if (pOptions.wrongFieldsEvery > 0 && pGenerated % pOptions.wrongFieldsEvery == 0) {
        // Alternately a line cut short (no checksum) and one with a field too many.
        QByteArray text = line.Text(0, false);
        if (pWrongFields++ % 2 == 0)
            text.truncate(text.lastIndexOf(','));
        else
            text += ",0";
        return pOptions.noLineEnds ? text : text + InstrumentLine::LineEnd();
    }
    const bool badChecksum =
        pOptions.badChecksumEvery > 0 && pGenerated % pOptions.badChecksumEvery == 0;
    return line.Text(badChecksum ? 1 : 0, !pOptions.noLineEnds);
}
