// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "alerts/AlertRule.h"
#include "output/OutputHealth.h"
#include "output/StationConnection.h"
#include "output/WorkAnnouncement.h"
#include "wind/Runways.h"
#include "wind/WindStatistics.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <deque>
#include <optional>

namespace alerts {

// What the rules look at, taken from the station at one moment.
struct AlertInputs {
    QDateTime now;                // UTC
    WindFigures figures;          // m/s, the station's live figures
    std::optional<int> direction; // the latest reading's direction (degrees)
    StationState::Connection connection = StationState::Connection::Idle;
    QDateTime lastLineTime; // UTC; invalid: none yet
    quint64 acceptedLines = 0;
    quint64 checksumErrors = 0;
    bool historyPaused = false;
    QList<OutputHealth> outputs;
    QString unit; // the station's unit as written ("Knots"), for rules that name none
    QList<wind::EndWind> runways; // each runway end's components (crosswind rules only)
    WorkAnnouncement work;        // the go/no-go profiles' states and the wind trends
};

// A rule raised or cleared, with the words that tell it.
struct AlertEvent {
    int rule = -1;      // index in the engine's rules
    bool raised = true; // false: all clear
    QDateTime time;     // UTC
    QString title;      // "Gust over 25 kn"
    QString text;       // "3-s gust 27.3 kn at 14:02:05 (limit 25 kn). 10-min mean ..."
    QString state;      // "raised", "cleared"
    double value = 0;   // the figure the rule watched, in its unit (NaN: none)
    QString unitLabel;  // "kn", or "s", "min", "%" for health rules; empty when none
    bool health = false;
};

// The rules over time: each call of Evaluate looks at the inputs and says which rules were
// raised (their condition held for the hold time) and which cleared (the clear condition, past
// the hysteresis, held as long). Plain code: a test or a benchmark drives it with made-up
// inputs and times.
class AlertEngine {
public:
    void SetRules(const QList<AlertRule>& rules);
    const QList<AlertRule>& Rules() const { return pRules; }
    QList<AlertEvent> Evaluate(const AlertInputs& inputs);
    // One whole second with its final quality verdict (the station hands each over once, a
    // second or so after it ended): what the data-quality rules look at.
    void TakeSecond(const WindSecond& second);
    // The share (percent) of failed seconds among those with readings in the last `minutes`
    // minutes up to `nowSeconds` (the current minute included); nullopt with fewer than
    // MinQualitySeconds of them.
    std::optional<double> FailedShare(int minutes, qint64 nowSeconds) const;
    // How long the suspect episode going on has lasted, in minutes: from its first suspect
    // second to its newest; nullopt when none is going on.
    std::optional<double> SuspectMinutes() const;
    static constexpr int MinQualitySeconds = 30;
    bool Active(int rule) const;
    int ActiveCount() const;
    // Forgets every rule's state (all quiet, nothing held).
    void Reset();

    // The figure a rule watches, in its unit; nullopt when there is none now.
    static std::optional<double> Figure(const AlertRule& rule, const AlertInputs& inputs);

private:
    struct RuleState {
        bool active = false;
        QDateTime metSince;   // the condition has held since
        QDateTime clearSince; // the clear condition has held since
        // VaneStuck: the last direction and when it last changed (or the wind was calm).
        std::optional<int> lastDirection;
        QDateTime unchangedSince;
        QDateTime failingSince; // OutputFailing
    };
    struct Verdict {
        bool met = false;
        bool clear = false;
        std::optional<double> figure;
    };
    Verdict Judge(const AlertRule& rule, RuleState& state, const AlertInputs& inputs);
    void TrackChecksums(const AlertInputs& inputs);
    std::optional<double> ChecksumShare() const; // percent over the window, nullopt: too few
    AlertEvent Describe(int index, bool raised, const AlertInputs& inputs,
                        std::optional<double> figure) const;

    QList<AlertRule> pRules;
    QList<RuleState> pStates;
    struct CountSample {
        QDateTime time;
        quint64 accepted;
        quint64 bad;
    };
    std::deque<CountSample> pSamples;
    // Seconds with readings and failed seconds, by minute, over the last MaxQualityMinutes.
    struct QualityMinute {
        qint64 minute = 0;
        int seconds = 0;
        int failed = 0;
    };
    std::deque<QualityMinute> pQuality;
    qint64 pLastSecond = 0;
    std::optional<qint64> pSuspectSince; // the first and newest second of a suspect episode
    qint64 pSuspectLast = 0;
};

} // namespace alerts
