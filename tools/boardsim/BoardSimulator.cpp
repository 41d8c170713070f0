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
    : QObject(parent), options(options), script(script), terminal(terminal), wind(options.seed),
      intervalMs(1000.0 / options.rate) {
    tick.setSingleShot(true);
    tick.setTimerType(Qt::PreciseTimer);
    connect(&tick, &QTimer::timeout, this, &BoardSimulator::OnTick);
    connect(&terminal, &PseudoTerminal::hostConnected, this, &BoardSimulator::OnHostConnected);
    connect(&terminal, &PseudoTerminal::hostDisconnected, &tick, &QTimer::stop);
}

void BoardSimulator::Start() {
    started = true;
    clock.start();
    if (terminal.IsConnected())
        OnHostConnected();
}

void BoardSimulator::OnHostConnected() {
    if (!started || options.silent)
        return;
    // The first line goes at once (or after its recorded delay); the rest follow the rate.
    nextDueMs = double(clock.elapsed());
    if (!options.replay.isEmpty() && replayIndex < script.Entries().size())
        nextDueMs += double(qMax<qint64>(0, script.Entries().at(replayIndex).delayMs));
    Schedule();
}

bool BoardSimulator::Done() const {
    if (options.count >= 0 && sent >= options.count)
        return true;
    return !options.replay.isEmpty() && replayIndex >= script.Entries().size();
}

void BoardSimulator::Schedule() {
    if (Done()) {
        if (!announcedFinish) {
            announcedFinish = true;
            emit finished();
        }
        return;
    }
    const double wait = nextDueMs - double(clock.nsecsElapsed()) / 1e6;
    tick.start(int(std::ceil(qBound(0.0, wait, 3600e3))));
}

void BoardSimulator::OnTick() {
    if (!terminal.IsConnected() && !terminal.HostConnected())
        return; // hostConnected restarts the schedule
    const double now = double(clock.nsecsElapsed()) / 1e6;
    if (now - nextDueMs > MaxLagMs)
        nextDueMs = now;
    for (int burst = 0; burst < MaxBurst && !Done() && nextDueMs <= now; ++burst) {
        double delayToNext = intervalMs;
        const QByteArray bytes = Next(&delayToNext);
        if (terminal.Send(bytes))
            ++sent;
        else if (!terminal.IsConnected())
            return; // the host left; resume when it is back
        nextDueMs += delayToNext;
    }
    Schedule();
}

QByteArray BoardSimulator::Next(double* delayToNextMs) {
    const QByteArray lineEnd = options.noLineEnds ? QByteArray() : InstrumentLine::LineEnd();
    if (!options.replay.isEmpty()) {
        const QByteArray line = script.Entries().at(replayIndex++).line;
        if (replayIndex < script.Entries().size() && script.Entries().at(replayIndex).delayMs >= 0)
            *delayToNextMs = double(script.Entries().at(replayIndex).delayMs);
        return line + lineEnd;
    }
    if (options.oldFirmware) {
        // Old boards announce themselves in words, with spaces, instead of sending lines.
        const int version = options.firmwareGiven ? options.firmware : 105;
        return "Ventaro Multi firmware " + QByteArray::number(version) + lineEnd;
    }
    return NextWindLine();
}

QByteArray BoardSimulator::NextWindLine() {
    wind.Advance(intervalMs / 1000.0);
    ++generated;
    const InstrumentLine line({wind.RotorPeriodMs(), wind.VaneCount(), options.firmware});
    if (options.wrongFieldsEvery > 0 && generated % options.wrongFieldsEvery == 0) {
        // Alternately a line cut short (no checksum) and one with a field too many.
        QByteArray text = line.Text(0, false);
        if (wrongFields++ % 2 == 0)
            text.truncate(text.lastIndexOf(','));
        else
            text += ",0";
        return options.noLineEnds ? text : text + InstrumentLine::LineEnd();
    }
    const bool badChecksum =
        options.badChecksumEvery > 0 && generated % options.badChecksumEvery == 0;
    return line.Text(badChecksum ? 1 : 0, !options.noLineEnds);
}
