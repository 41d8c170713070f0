// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QtGlobal>

#include <functional>

// The one delivery policy of every output that sends: after a failure the next try waits the
// first delay, doubled with each further failure in a row up to a cap, plus a random share
// (jitter) so that many stations that failed together do not retry together. A peer's own
// "too soon" (Retry-After, a network's minimum interval) wins when it asks for longer.
class Backoff {
public:
    struct Policy {
        qint64 firstMs = 1000;
        qint64 capMs = 60000;
        // Up to this share of the delay is added at random (0 switches jitter off).
        double jitter = 0.1;
    };
    // Draws a whole number in [0, below); the default uses the global random generator.
    using Random = std::function<qint64(qint64 below)>;

    explicit Backoff(Policy policy, Random random = {});

    // Records a failure and returns how long to wait before the next try. `tooSoonMs` is the
    // wait the peer asked for, 0 when it asked for none.
    qint64 Failed(qint64 tooSoonMs = 0);
    // Records a success: the next failure starts again at the first delay.
    void Succeeded() { pStreak = 0; }

    // Failures in a row since the last success.
    int Streak() const { return pStreak; }
    const Policy& Rules() const { return pPolicy; }

    // The delay without jitter after `streak` failures in a row (0 for none).
    static qint64 DelayAfter(const Policy& policy, int streak);

private:
    Policy pPolicy;
    Random pRandom;
    int pStreak = 0;
};
