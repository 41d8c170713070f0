// SPDX-License-Identifier: GPL-3.0-or-later
#include "wind/WindQuality.h"

#include "wind/CompassPoints.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace wind {

namespace {

// Above this a reading is no wind at all, whether the check is on or not: the live figures
// always left such readings out.
constexpr double NoWindAbove = 1000.0;
// Exactly 1609.344 metres over 3600 seconds.
constexpr double MphToMps = 0.44704;

qint64 FloorDiv(qint64 a, qint64 b) {
    // Rounds toward minus infinity, so times before 1970 land in the right second: -1 ms and -1000
    // ms give -1, -1001 ms gives -2.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

size_t Slot(qint64 index, size_t size) {
    const qint64 s = qint64(size);
    // The double remainder keeps negative indices in range: -1 in a ring of 600 gives 599.
    return size_t(((index % s) + s) % s);
}

// An angle difference brought into (-180, 180].
double Offset(double degrees) {
    // For example 190 gives -170, -180 gives 180, and 540 stays 180.
    double d = std::fmod(degrees, 360.0);
    if (d > 180.0)
        d -= 360.0;
    else if (d <= -180.0)
        d += 360.0;
    return d;
}

QString Speed(double mps) {
    // Whole metres a second for the impossible speeds, tenths below 100.
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    return english.toString(mps, 'f', std::abs(mps) >= 100.0 ? 0 : 1);
}

QString Clock(qint64 second) {
    // fromSecsSinceEpoch gives local time, so the clock reads in the machine's time zone.
    return QDateTime::fromSecsSinceEpoch(second).toString(QStringLiteral("HH:mm:ss"));
}

QString Span(int minutes) {
    return minutes == 60 ? QStringLiteral("an hour") : QStringLiteral("%1 minutes").arg(minutes);
}

QString Count(int n, const char* one) {
    // "1 reading", but "3 readings".
    return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(one)).arg(n == 1 ? "" : "s");
}

} // namespace

double QcSettings::RotorCeilingMps(double rotorFactorMph, double periodMs) {
    // The negated comparisons also turn NaN into 0, which the plausibility test reads as no
    // ceiling.
    if (!(rotorFactorMph > 0.0) || !(periodMs > 0.0))
        return 0.0;
    // Pulses a second times the factor, then to m/s: a 10 ms period with a factor of 2.25 gives
    // 100 × 2.25 = 225 mph, about 100.6 m/s.
    const double mps = 1000.0 / periodMs * rotorFactorMph * MphToMps;
    return std::isfinite(mps) ? mps : 0.0;
}

QString QcEpisode::Sentence(int flatMinutes) const {
    switch (kind) {
    case Kind::Implausible:
        if (started) {
            // For a step the value is the size of the jump (see Judge), for a spike the second's
            // mean.
            if (reason == QcStep)
                return QStringLiteral("Speed step of %1 m/s at %2 marked suspect")
                    .arg(Speed(value), Clock(second));
            return QStringLiteral("Speed spike of %1 m/s at %2 kept out of the statistics")
                .arg(Speed(value), Clock(second));
        } else {
            // With 2 failed readings, 1 failed second and 3 suspect seconds this reads "2 readings
            // and 1 second kept out of the statistics, 3 seconds marked suspect since …".
            QStringList kept;
            if (failedReadings > 0)
                kept << Count(failedReadings, "reading");
            if (failedSeconds > 0)
                kept << Count(failedSeconds, "second");
            QStringList parts;
            if (!kept.isEmpty())
                parts << kept.join(QStringLiteral(" and ")) +
                             QStringLiteral(" kept out of the statistics");
            if (suspectSeconds > 0)
                parts << Count(suspectSeconds, "second") + QStringLiteral(" marked suspect");
            return QStringLiteral("Speed readings plausible again: %1 since %2")
                .arg(parts.join(QStringLiteral(", ")), Clock(since));
        }
    case Kind::FlatSpeed:
        return started ? QStringLiteral("Rotor speed unchanged for %1 with wind: speed marked "
                                        "suspect (a stuck or iced rotor)")
                             .arg(Span(flatMinutes))
                       : QStringLiteral("Rotor speed changing again: speed no longer suspect");
    case Kind::FlatDirection:
        return started ? QStringLiteral("Vane unchanged for %1 with wind: direction marked suspect")
                             .arg(Span(flatMinutes))
                       : QStringLiteral("Vane moving again: direction no longer suspect");
    case Kind::GustFactor:
        return started ? QStringLiteral("Gust of %1 m/s at %2 is %3 times the 10-minute mean: "
                                        "marked suspect")
                             .arg(Speed(value), Clock(second),
                                  QLocale(QLocale::English, QLocale::UnitedKingdom)
                                      .toString(ratio, 'f', 1))
                       : QStringLiteral("Gusts in proportion to the mean wind again: no longer "
                                        "suspect");
    }
    // Reached only for a value outside the enumerators, giving no sentence.
    return QString();
}

WindQuality::WindQuality(const QcSettings& settings) {
    pJudged.reserve(4);
    pEpisodes.reserve(4);
    // Taking the flag first means SetSettings sees no switch and does not clear on construction.
    pSettings.enabled = settings.enabled;
    SetSettings(settings);
}

void WindQuality::SetSettings(const QcSettings& settings) {
    // Switching the check on or off empties the pending seconds, rings and episodes so nothing
    // judged under one setting carries into the other.
    const bool switched = settings.enabled != pSettings.enabled;
    pSettings = settings;
    // Clamping bounds the number of minutes CheckFlat walks back.
    pSettings.flatMinutes =
        std::clamp(pSettings.flatMinutes, QcSettings::MinFlatMinutes, QcSettings::MaxFlatMinutes);
    if (switched)
        Clear();
}

// The settings and the output lists pJudged and pEpisodes are left alone.
void WindQuality::Clear() {
    pHaveOpen = false;
    pHaveCandidate = false;
    pPreviousTime.reset();
    pTen.fill(TenSlot{});
    pMinutes.fill(Minute{});
    pFlatSpeed = false;
    pFlatDirection = false;
    pImplausible = Episode{};
    pGust = Episode{};
}

// Every public entry point starts here, so pJudged and pEpisodes hold only what the latest call
// produced and must be read before the next.
void WindQuality::Begin() {
    pJudged.clear();
    pEpisodes.clear();
}

QcVerdict WindQuality::AddReading(qint64 timeMs, double speedMps,
                                  std::optional<int> directionDegrees) {
    Begin();
    qint64 second = FloorDiv(timeMs, 1000);
    // The newest second taken in, open or waiting for its verdict.
    const std::optional<qint64> latest = pHaveOpen        ? std::optional<qint64>(pOpen.t)
                                         : pHaveCandidate ? std::optional<qint64>(pCandidate.t)
                                                          : std::nullopt;
    // Two or more seconds behind the newest counts as the clock stepping back; exactly one behind
    // joins the newest second below.
    if (latest && second < *latest - 1) {
        // The clock stepped back: what waits is judged as it is, and the check starts afresh
        // (the flat lines and episodes end by themselves once the new seconds show it).
        CloseOpen();
        if (pHaveCandidate)
            JudgeCandidate(nullptr);
        // The flat states and open episodes are put back after Clear so they are later reported as
        // ended rather than dropped unreported.
        const bool flatSpeed = pFlatSpeed;
        const bool flatDirection = pFlatDirection;
        const Episode implausible = pImplausible;
        const Episode gust = pGust;
        Clear();
        pFlatSpeed = flatSpeed;
        pFlatDirection = flatDirection;
        pImplausible = implausible;
        pGust = gust;
    } else if (latest && second <= *latest) {
        // A reading a moment behind the newest: it joins the newest second.
        second = *latest;
        // When the newest second was already closed into the candidate, it is reopened, still
        // unjudged, to take this reading.
        if (!pHaveOpen) {
            pOpen = pCandidate;
            pHaveOpen = true;
            pHaveCandidate = false;
        }
    } else if (pHaveOpen) {
        CloseOpen();
    }
    if (!pHaveOpen) {
        pOpen = WindSecond{};
        pOpen.t = second;
        pHaveOpen = true;
    }

    // Both comparisons are false for NaN, so such a reading is refused even with the check off.
    const bool wind = speedMps >= 0.0 && speedMps <= NoWindAbove; // false for NaN
    const bool plausible =
        !pSettings.enabled ||
        (speedMps <= pSettings.maxSpeedMps &&
         (pSettings.rotorCeilingMps <= 0.0 || speedMps <= pSettings.rotorCeilingMps));
    // A refused reading only raises the second's failedReadings; it adds nothing to its speeds or
    // direction, and with the check off no episode is noted.
    if (!wind || !plausible) {
        ++pOpen.failedReadings;
        if (pSettings.enabled) {
            EndQuietEpisodes(second);
            NoteImplausible(second, QcRange, speedMps);
            ++pImplausible.failedReadings;
        }
        return QcVerdict{QcFlag::Fail, QcFlag::Fail, QcRange};
    }
    pOpen.Add(speedMps, directionDegrees);
    QcVerdict verdict;
    // Only an exact zero skips the direction; the second's own calm test comes later in Judge.
    if (speedMps == 0.0) {
        verdict.direction = QcFlag::NotEvaluated;
        verdict.reasons |= QcCalm;
    }
    if (pSettings.enabled) {
        // The reading's verdict can only carry the flat states of the seconds judged so far; step,
        // spike and gust factor wait until its second is judged.
        if (pFlatSpeed) {
            verdict.speed = QcFlag::Suspect;
            verdict.reasons |= QcFlatSpeed;
        }
        if (pFlatDirection && speedMps > 0.0) {
            verdict.direction = QcFlag::Suspect;
            verdict.reasons |= QcFlatDirection;
        }
    }
    return verdict;
}

void WindQuality::Tick(qint64 nowMs) {
    Begin();
    const qint64 now = FloorDiv(nowMs, 1000);
    // The open second is closed once the clock has passed it; a candidate with no later second
    // within NeighbourGapSeconds is judged with no next, so it can be marked a step but never a
    // spike.
    if (pHaveOpen && now > pOpen.t)
        CloseOpen();
    if (pHaveCandidate && now - pCandidate.t > NeighbourGapSeconds)
        JudgeCandidate(nullptr);
    if (pSettings.enabled)
        EndQuietEpisodes(now);
}

void WindQuality::Flush() {
    Begin();
    // Judges what is pending without waiting for a successor.
    CloseOpen();
    if (pHaveCandidate)
        JudgeCandidate(nullptr);
}

void WindQuality::CloseOpen() {
    if (!pHaveOpen)
        return;
    pHaveOpen = false;
    if (pHaveCandidate) {
        // Each second is judged when the following one closes, and takes it as the next neighbour
        // only when it held good readings and follows within NeighbourGapSeconds.
        const bool neighbour = Usable(pOpen) && pOpen.t - pCandidate.t <= NeighbourGapSeconds;
        JudgeCandidate(neighbour ? &pOpen : nullptr);
    }
    pCandidate = pOpen;
    pHaveCandidate = true;
}

void WindQuality::JudgeCandidate(const WindSecond* next) {
    pHaveCandidate = false;
    Judge(pCandidate, next);
}

void WindQuality::Judge(WindSecond second, const WindSecond* next) {
    QcVerdict verdict;
    // Calm when even the highest reading of the second was zero.
    const bool calm = Usable(second) && second.max <= 0.0;
    if (pSettings.enabled)
        EndQuietEpisodes(second.t);
    if (!Usable(second)) {
        // Every reading of it was refused.
        verdict = QcVerdict{QcFlag::Fail, QcFlag::Fail, QcRange};
    } else if (!pSettings.enabled) {
        if (calm)
            verdict = QcVerdict{QcFlag::Pass, QcFlag::NotEvaluated, QcCalm};
    } else {
        const double mean = second.Mean();
        // The previous second comes from Remember, so a spike or a refused second never serves as
        // one; a gap wider than NeighbourGapSeconds leaves none.
        const bool hasPrevious = pPreviousTime && second.t > *pPreviousTime &&
                                 second.t - *pPreviousTime <= NeighbourGapSeconds;
        const double fromPrevious = hasPrevious ? mean - pPreviousMean : 0.0;
        const bool step = std::abs(fromPrevious) > pSettings.stepMps;
        const double fromNext = next ? mean - next->Mean() : 0.0;
        // A spike jumps away from both neighbours in the same direction: with stepMps 10, previous
        // 5, this 30 and next 6 give +25 and +24, a spike and Fail; a next of 28 would leave only
        // a suspect step.
        const bool spike =
            step && std::abs(fromNext) > pSettings.stepMps && (fromPrevious > 0) == (fromNext > 0);
        if (spike) {
            verdict = QcVerdict{QcFlag::Fail, QcFlag::Fail, QcSpike};
            NoteImplausible(second.t, QcSpike, mean);
            ++pImplausible.failedSeconds;
        } else {
            if (step) {
                verdict.speed = QcFlag::Suspect;
                verdict.reasons |= QcStep;
                NoteImplausible(second.t, QcStep, std::abs(fromPrevious));
                ++pImplausible.suspectSeconds;
            }
            // Only seconds not failed reach the ten-minute ring and the minutes, and remembering
            // first puts this second in its own ten-minute mean.
            Remember(second);
            const std::optional<double> mean10 = TenMinuteMean(second.t);
            CheckFlat(second.t, mean10);
            if (pFlatSpeed) {
                verdict.speed = QcFlag::Suspect;
                verdict.reasons |= QcFlatSpeed;
            }
            const std::optional<double> gust = ThreeSecondMean(second.t);
            // With a factor of 2, a minimum mean of 3 m/s, a ten-minute mean of 4 and a 3-s mean
            // of 9: 9 > 8, so suspect with a ratio of 2.25.
            if (mean10 && gust && *mean10 > pSettings.gustFactorMinMeanMps &&
                *gust > pSettings.gustFactor * *mean10) {
                verdict.speed = QcFlag::Suspect;
                verdict.reasons |= QcGustFactor;
                NoteGust(second.t, *gust, *gust / *mean10);
            }
            if (calm) {
                verdict.direction = QcFlag::NotEvaluated;
                verdict.reasons |= QcCalm;
            } else if (pFlatDirection) {
                verdict.direction = QcFlag::Suspect;
                verdict.reasons |= QcFlatDirection;
            }
        }
    }
    second.qc = verdict;
    pJudged.push_back(second);
}

void WindQuality::Remember(const WindSecond& second) {
    pPreviousTime = second.t;
    pPreviousMean = second.Mean();
    // The ring is indexed by the second itself, so a slot holds whichever second last fell on it
    // and readers check its time.
    TenSlot& ten = pTen[Slot(second.t, pTen.size())];
    ten = TenSlot{second.t, second.sum, second.n};

    const qint64 index = FloorDiv(second.t, 60);
    Minute& minute = pMinutes[Slot(index, pMinutes.size())];
    // A minute slot still holding an older minute is started afresh.
    if (!minute.used || minute.index != index) {
        minute = Minute{};
        minute.index = index;
        minute.used = true;
        minute.lowest = second.min;
        minute.highest = second.max;
    } else {
        minute.lowest = std::min(minute.lowest, second.min);
        minute.highest = std::max(minute.highest, second.max);
    }
    // The vane is read only in wind: a calm second's direction says nothing.
    if (second.Mean() > 0.0 && second.dirN > 0 && std::hypot(second.dirSin, second.dirCos) > 1e-9) {
        const double direction = BearingOf(second.dirSin, second.dirCos);
        if (!minute.directions) {
            minute.directions = true;
            minute.reference = direction;
            minute.low = minute.high = 0.0;
        } else {
            const double offset = Offset(direction - minute.reference);
            minute.low = std::min(minute.low, offset);
            minute.high = std::max(minute.high, offset);
        }
    }
}

void WindQuality::CheckFlat(qint64 second, const std::optional<double>& mean10) {
    const qint64 current = FloorDiv(second, 60);
    const Minute& now = pMinutes[Slot(current, pMinutes.size())];
    bool speedFlat = true;
    bool directionFlat = mean10 && *mean10 > pSettings.flatDirectionMinMeanMps;
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    double low = lowest;
    double high = -lowest;
    // The whole minutes of the span and the current one, newest first: in real wind the
    // newest minutes already show the spread, and the walk stops.
    for (qint64 i = current; i >= current - pSettings.flatMinutes; --i) {
        const Minute& minute = pMinutes[Slot(i, pMinutes.size())];
        if (!minute.used || minute.index != i) {
            speedFlat = directionFlat = false;
            break;
        }
        if (speedFlat) {
            lowest = std::min(lowest, minute.lowest);
            highest = std::max(highest, minute.highest);
            // A minute whose lowest reading was zero breaks the flat speed, so a calm spell is not
            // a stuck rotor.
            speedFlat = lowest > 0.0 && highest - lowest < pSettings.flatSpeedMps;
        }
        if (directionFlat) {
            directionFlat = minute.directions && now.directions;
            if (directionFlat) {
                // Each minute's spread is moved onto the current minute's reference: reference 350
                // against the current 10 gives -20, so its offsets -2..+3 become -22..-17.
                const double offset = Offset(minute.reference - now.reference);
                low = std::min(low, offset + minute.low);
                high = std::max(high, offset + minute.high);
                directionFlat = high - low < pSettings.flatDirectionDegrees;
            }
        }
        if (!speedFlat && !directionFlat)
            break;
    }
    SetFlat(pFlatSpeed, pFlatSpeedSince, speedFlat, QcEpisode::Kind::FlatSpeed, second);
    SetFlat(pFlatDirection, pFlatDirectionSince, directionFlat, QcEpisode::Kind::FlatDirection,
            second);
}

void WindQuality::SetFlat(bool& state, qint64& since, bool now, QcEpisode::Kind kind,
                          qint64 second) {
    // Only a change of state gives an episode; `since` keeps the start so the ending episode still
    // names when it began.
    if (state == now)
        return;
    state = now;
    QcEpisode episode;
    episode.kind = kind;
    episode.started = now;
    episode.second = second;
    episode.reason = kind == QcEpisode::Kind::FlatSpeed ? QcFlatSpeed : QcFlatDirection;
    if (now)
        since = second;
    episode.since = since;
    pEpisodes.push_back(episode);
}

std::optional<double> WindQuality::TenMinuteMean(qint64 second) const {
    double means = 0.0;
    int seconds = 0;
    for (const TenSlot& slot : pTen) {
        // Each second weighs the same whatever its number of readings; the time tests leave out
        // slots from outside the ten minutes.
        if (slot.n > 0 && slot.t <= second && slot.t > second - TenMinutes) {
            means += slot.sum / slot.n;
            ++seconds;
        }
    }
    return seconds > 0 ? std::optional<double>(means / seconds) : std::nullopt;
}

std::optional<double> WindQuality::ThreeSecondMean(qint64 second) const {
    // Counted as the live gust is: the readings of the window's seconds, at least two of the
    // three with readings.
    double sum = 0.0;
    int n = 0;
    int filled = 0;
    for (qint64 t = second - 2; t <= second; ++t) {
        const TenSlot& slot = pTen[Slot(t, pTen.size())];
        if (slot.t == t && slot.n > 0) {
            sum += slot.sum;
            n += slot.n;
            ++filled;
        }
    }
    // Unlike the ten-minute mean this weighs each reading, summing the readings of two or three
    // seconds.
    return filled >= 2 ? std::optional<double>(sum / n) : std::nullopt;
}

// Opens `state` at `second` when it is not open, saying the start as `start`; then extends it.
void WindQuality::NoteEpisode(Episode& state, qint64 second, QcEpisode start) {
    // An episode already open only moves its last second on; a new one starts with zero counters,
    // which callers raise after this call, so the opening second is counted.
    if (!state.open) {
        state = Episode{};
        state.open = true;
        state.since = second;
        start.second = second;
        start.since = second;
        pEpisodes.push_back(start);
    }
    state.last = std::max(state.last, second);
}

void WindQuality::NoteImplausible(qint64 second, quint16 reason, double value) {
    QcEpisode start;
    start.kind = QcEpisode::Kind::Implausible;
    start.reason = reason;
    start.value = value;
    NoteEpisode(pImplausible, second, start);
}

void WindQuality::NoteGust(qint64 second, double gust, double ratio) {
    QcEpisode start;
    start.kind = QcEpisode::Kind::GustFactor;
    start.reason = QcGustFactor;
    start.value = gust;
    start.ratio = ratio;
    NoteEpisode(pGust, second, start);
    ++pGust.suspectSeconds;
}

void WindQuality::EndQuietEpisodes(qint64 second) {
    for (auto [episode, kind] : {std::pair{&pImplausible, QcEpisode::Kind::Implausible},
                                 std::pair{&pGust, QcEpisode::Kind::GustFactor}}) {
        // An episode ends once more than EpisodeQuietSeconds have passed since its last event;
        // Tick calls this too, so an episode ends even when no reading arrives.
        if (!episode->open || second - episode->last <= EpisodeQuietSeconds)
            continue;
        QcEpisode end;
        end.kind = kind;
        end.started = false;
        end.second = second;
        end.since = episode->since;
        end.failedReadings = episode->failedReadings;
        end.failedSeconds = episode->failedSeconds;
        end.suspectSeconds = episode->suspectSeconds;
        pEpisodes.push_back(end);
        *episode = Episode{};
    }
}

} // namespace wind
