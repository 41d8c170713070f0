// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/WindSecond.h"

#include <QString>

#include <array>
#include <optional>

// The standard wind figures over the last minutes, from accepted readings and their arrival
// times. Plain code: fed with Add, read with Figures; memory is a fixed ring of one slot per
// second, whatever the board's rate.
//
// Across irregular arrivals and silences (see WindSummary for the rules):
// - the means weigh each second that had readings once; silent seconds do not count, so a
//   silence neither drags a mean toward zero nor holds an old value: the means are those of
//   whatever arrived inside the window, and are absent when nothing did;
// - gust and lull windows never bridge a silence of two seconds or more;
// - the prevailing direction is the mean of the seconds that had one; its spread is the
//   circular standard deviation that the length of that mean vector gives;
// - gust and lull come with where they lie: the last second of their window and its direction;
// - `coverage10` says which share of the last 10 minutes had readings, so a front end can
//   say the figures rest on little data.
// A reading older than the newest by more than one second (the clock stepped back) starts
// the figures afresh.
//
// Quality: readings the check refused are counted in their second and left out; each second's
// final verdict (a spike is known a second late) replaces what it held so far, so a failed
// second leaves every figure at once. A tally of one slot a minute over 24 hours keeps the
// day's shares of good seconds.
struct WindFigures {
    std::optional<double> mean2;         // m/s, last 2 minutes
    std::optional<double> mean10;        // m/s, last 10 minutes
    std::optional<double> gust;          // highest 3-s running mean of the last 10 minutes
    std::optional<double> lull;          // lowest 3-s running mean of the last 10 minutes
    std::optional<qint64> gustAt;        // UTC seconds since 1970: the last second of its window
    std::optional<double> gustDirection; // degrees, the mean of its window; none when calm
    std::optional<qint64> lullAt;
    std::optional<double> lullDirection;
    std::optional<double> mean3;           // the newest 3-s running mean (gust and lull's windows)
    std::optional<double> gustFactor;      // gust / mean10, not given when mean10 is calm
    std::optional<double> direction;       // prevailing (10-minute vector mean), degrees
    std::optional<double> steadiness;      // 0..1, length of that mean vector
    std::optional<double> directionSpread; // degrees, 0..180, from the steadiness
    bool calm = false;                     // mean2 below wind::CalmBelowMps: no direction given
    std::optional<int> beaufort;           // force of mean10
    QString beaufortName;
    double coverage10 = 0.0; // share of the last 600 seconds that had readings
    int readings10 = 0;
    // Quality: the verdict on the newest second so far (missing when the windows hold no
    // second with readings; failed when its readings were all refused), the flagged seconds of
    // the last 10 minutes, today's share of seconds with readings that passed or were only
    // suspect, and the share of the last 24 hours' seconds (since the first judged one, when
    // that is later) that hold a usable (not failed) reading.
    wind::QcVerdict qc;
    int suspect10 = 0;
    int failed10 = 0;
    std::optional<double> goodShareToday;
    std::optional<double> recovery24h;
};

class WindStatistics {
public:
    static constexpr int Span = 600; // seconds of the longest window

    // One accepted reading with its verdict so far (see WindQuality::AddReading).
    void Add(qint64 timeMs, double speedMps, std::optional<int> directionDegrees,
             const wind::QcVerdict& verdict = wind::QcVerdict());
    // A reading the quality check refused: counted in its second, in no figure.
    void AddFailed(qint64 timeMs);
    // The final verdict on a whole second (WindQuality::Judged()).
    void Judge(const WindSecond& second);
    // The figures as of `nowMs` (windows end at the second holding nowMs).
    WindFigures Figures(qint64 nowMs) const;
    void Clear();

private:
    // Two seconds more than the span: the first gust window reaches back two seconds.
    std::array<WindSecond, Span + 3> pRing{};
    std::array<bool, Span + 3> pUsed{};
    std::optional<qint64> pNewest;
    // The slot of `second`, made afresh when it held an older one; the clock stepping back
    // starts the figures afresh.
    WindSecond& SecondAt(qint64 second);
    // The quality figures: the newest second's verdict, today's and the last 24 hours' shares.
    void Quality(WindFigures& f, qint64 nowMs, const WindSecond* newestSecond) const;

    struct MinuteTally {
        qint64 minute = 0;
        bool used = false;
        int seconds = 0; // judged seconds with readings, failed or not
        int failed = 0;
    };
    static constexpr int TallyMinutes = 24 * 60;
    std::array<MinuteTally, TallyMinutes> pTally{};
    std::optional<qint64> pTallyFirst; // the first and newest judged second
    qint64 pTallyLast = 0;
    // Today's first and the next day's first minute (local time), worked out once a day.
    mutable qint64 pTodayFrom = 0;
    mutable qint64 pTodayTo = 0;
};
