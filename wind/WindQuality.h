// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/Quality.h"
#include "wind/WindSecond.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>
#include <vector>

namespace wind {

// The thresholds of the quality check: speeds in m/s, directions in degrees.
struct QcSettings {
    bool enabled = true;
    double maxSpeedMps = 75.0; // plausible speeds are 0 to this
    // Above this the rotor would be turning faster than the board can plausibly measure (the
    // speed of its shortest plausible period); 0: no such ceiling.
    double rotorCeilingMps = 0.0;
    double stepMps = 20.0; // the largest plausible change from one second to the next
    double flatSpeedMps = 0.5;
    double flatDirectionDegrees = 10.0;
    int flatMinutes = 60;
    double flatDirectionMinMeanMps = 2.0; // the vane is judged only in this much wind
    double gustFactor = 2.5;
    double gustFactorMinMeanMps = 5.0; // the gust factor is judged only in this much wind

    static constexpr int MinFlatMinutes = 2;
    static constexpr int MaxFlatMinutes = 1440;
    // The speed, in m/s, that a rotor of `rotorFactorMph` (mph per pulse a second) reports at
    // a period of `periodMs`; 0 when either is not a positive number.
    static double RotorCeilingMps(double rotorFactorMph, double periodMs);
};

// A quality episode starting or ending: what the journal says in one sentence each.
struct QcEpisode {
    enum class Kind {
        Implausible, // readings out of range, spikes and steps
        FlatSpeed,
        FlatDirection,
        GustFactor,
    };
    Kind kind = Kind::Implausible;
    bool started = true;
    qint64 second = 0;           // UTC seconds: when it started, or when it was found over
    quint16 reason = QcNoReason; // a start: what started it
    double value = 0.0;          // a start: the speed (range, spike), the step or the gust, m/s
    double ratio = 0.0;          // a start of GustFactor: the gust over the 10-minute mean
    qint64 since = 0;            // an end: when the episode started
    int failedReadings = 0;      // an end of Implausible: what the episode left out or marked
    int failedSeconds = 0;
    int suspectSeconds = 0;

    // The journal's sentence, times in local time ("Speed spike of 1,118 m/s at 14:02:11 kept
    // out of the statistics"); `flatMinutes` names the flat line's span.
    QString Sentence(int flatMinutes = 60) const;
};

// The quality check of every reading and every whole second of wind, before any figure is
// made of them. Plain code with fixed memory: a ring of the last ten minutes' seconds and one
// of per-minute extremes for the flat-line checks, whatever the board's rate or the run's length.
//
// - A reading outside 0 to maxSpeedMps, or above the rotor's ceiling, fails at once and is left
//   out of its second (counted in failedReadings); a second whose readings all failed fails.
// - A second is judged when the next second with readings has closed (or when the clock has
//   moved NeighbourGapSeconds past it): a second more than stepMps from both neighbours, on the
//   same side, is a spike and fails; more than stepMps from the second before is a step,
//   suspect. Neighbours are the nearest seconds with usable readings within the gap.
// - Flat lines, over the last flatMinutes whole minutes and the current one, every minute with
//   readings: speeds all above 0 within flatSpeedMps of each other make the speed suspect (a
//   stuck or iced rotor); directions of the windy seconds within flatDirectionDegrees while the
//   10-minute mean is above flatDirectionMinMeanMps make the direction suspect (a stuck vane).
//   Each holds until the condition ends.
// - Gust factor: a 3-second running mean above gustFactor times the 10-minute mean, with that
//   mean above gustFactorMinMeanMps, makes its last second suspect.
// - A second (or reading) with speed 0 is calm: its direction is not evaluated.
// With the check off every reading and second passes (the direction of a calm is still not
// evaluated); only a speed that is no wind at all (negative, not a number or above 1,000 m/s)
// is still left out, as the live figures always did.
class WindQuality {
public:
    // The farthest a neighbouring second may lie for the spike and step checks.
    static constexpr int NeighbourGapSeconds = 3;
    // An episode of implausible readings or gust factors ends after this long without one.
    static constexpr int EpisodeQuietSeconds = 600;
    static constexpr int TenMinutes = 600;

    explicit WindQuality(const QcSettings& settings = QcSettings());

    // New thresholds; what was learnt so far stays, unless the check was switched on or off.
    void SetSettings(const QcSettings& settings);
    const QcSettings& Settings() const { return pSettings; }

    // One reading: its verdict so far (range, the flat lines in force, calm). A failed reading
    // is left out of its second. May close earlier seconds (see Judged()).
    QcVerdict AddReading(qint64 timeMs, double speedMps, std::optional<int> directionDegrees);
    // The clock says `nowMs`: closes the open second once its time is past and judges a second
    // whose next neighbour is overdue, so a silent board still has its last seconds judged.
    void Tick(qint64 nowMs);
    // The readings end here (an orderly stop): the open second closes and every second still
    // waiting for a neighbour is judged without one.
    void Flush();

    // The seconds given their final verdict by the last AddReading or Tick, oldest first, and
    // the episodes that started or ended then.
    const std::vector<WindSecond>& Judged() const { return pJudged; }
    const std::vector<QcEpisode>& Episodes() const { return pEpisodes; }

    bool FlatSpeed() const { return pFlatSpeed; }
    bool FlatDirection() const { return pFlatDirection; }
    // Forgets every second and minute (the clock stepped back, or the check was switched).
    void Clear();

private:
    struct TenSlot {
        qint64 t = -1;
        double sum = 0.0;
        int n = 0;
    };
    struct Minute {
        qint64 index = 0;
        bool used = false;
        double lowest = 0.0; // of the readings
        double highest = 0.0;
        bool directions = false;
        double reference = 0.0; // the first direction of the minute, degrees
        double low = 0.0;       // the others, as offsets from it
        double high = 0.0;
    };
    struct Episode {
        bool open = false;
        qint64 since = 0;
        qint64 last = 0;
        int failedReadings = 0;
        int failedSeconds = 0;
        int suspectSeconds = 0;
    };

    static bool Usable(const WindSecond& second) { return second.n > 0; }
    void Begin();
    void CloseOpen();
    void JudgeCandidate(const WindSecond* next);
    void Judge(WindSecond second, const WindSecond* next);
    void Remember(const WindSecond& second);
    void CheckFlat(qint64 second, const std::optional<double>& mean10);
    std::optional<double> TenMinuteMean(qint64 second) const;
    std::optional<double> ThreeSecondMean(qint64 second) const;
    void NoteEpisode(Episode& state, qint64 second, QcEpisode start);
    void NoteImplausible(qint64 second, quint16 reason, double value);
    void NoteGust(qint64 second, double gust, double ratio);
    void EndQuietEpisodes(qint64 second);
    void SetFlat(bool& state, qint64& since, bool now, QcEpisode::Kind kind, qint64 second);

    QcSettings pSettings;
    WindSecond pOpen;
    bool pHaveOpen = false;
    WindSecond pCandidate;
    bool pHaveCandidate = false;
    std::optional<qint64> pPreviousTime; // the last usable second judged, and its mean
    double pPreviousMean = 0.0;
    std::array<TenSlot, TenMinutes> pTen{};
    std::array<Minute, QcSettings::MaxFlatMinutes + 1> pMinutes{};
    bool pFlatSpeed = false;
    bool pFlatDirection = false;
    qint64 pFlatSpeedSince = 0;
    qint64 pFlatDirectionSince = 0;
    Episode pImplausible;
    Episode pGust;
    std::vector<WindSecond> pJudged;
    std::vector<QcEpisode> pEpisodes;
};

} // namespace wind
