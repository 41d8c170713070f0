// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/Quality.h"
#include "wind/WindSecond.h"

#include <QVector>

#include <map>
#include <optional>

// The seconds of a followed station, for the outputs: built from the readings the live stream
// brings, with the source's verdicts (a reading's own, then the second's final one from a
// `quality` event), and taken whole from a replay for the seconds the link missed. Each second
// is handed over once, oldest first, never older than one already handed (the history expects
// them in order): a reading or a replayed second for a second already handed is left out, and
// so is a reading of a second a replay gave whole.
// Plain code, bounded: at most MaxOpen seconds wait.
class FollowedSeconds {
public:
    // How many seconds a second waits after its own for the source's final verdict (the
    // source judges a spike once the following second came, and says so a moment later).
    static constexpr qint64 HoldSeconds = 3;
    static constexpr std::size_t MaxOpen = 4000;

    // A reading at `ms` (the source's clock); a reading the source refused (range) is counted
    // in its second and left out of its figures, as the source does.
    void AddReading(qint64 ms, double mps, int direction, const wind::QcVerdict& verdict);
    // The source's final verdict on second `t`.
    void Judge(qint64 t, const wind::QcVerdict& verdict);
    // Seconds of a replay: they replace what the live readings made of the same seconds.
    void AddReplayed(const QVector<WindSecond>& seconds);
    // The seconds older than `nowMs`'s second by HoldSeconds, oldest first.
    QVector<WindSecond> Take(qint64 nowMs);
    // Every waiting second (the link went away, or the program stops).
    QVector<WindSecond> TakeAll();

    std::optional<qint64> LastHanded() const { return pLastHanded; }

private:
    bool Handed(qint64 t) const { return pLastHanded && t <= *pLastHanded; }

    std::map<qint64, WindSecond> pOpen;
    std::optional<qint64> pLastHanded;
    // The newest second a replay gave whole: the readings of it that the stream shows again
    // (the snapshot after a replay) are already in it.
    std::optional<qint64> pReplayedUpTo;
};
