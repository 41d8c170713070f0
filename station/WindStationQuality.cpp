// SPDX-License-Identifier: GPL-3.0-or-later
// The quality check between the sensors and the outputs: each reading judged before any figure
// is made of it, each whole second handed to the outputs with its final verdict, and one
// journal sentence when an episode starts or ends.
#include "station/WindStation.h"

#include "output/StationOutput.h"
#include "platform/Platform.h"
#include "prefs/Settings.h"
#include "sensors/WindSpeedSensor.h"

#include <algorithm>
#include <cmath>

namespace {

// A threshold as set, or its default when the setting is not a positive number (empty text
// reads as 0, which would refuse every reading).
double PositiveOr(const settings::NumberKey& key, double fallback) {
    const double value = key.Double();
    return std::isfinite(value) && value > 0.0 ? value : fallback;
}

// Each kind of episode speaks as a part of its own, so the end of one never clears what is
// said of another (the window's status line keeps a warning per source until its recovery).
QString QualitySource(wind::QcEpisode::Kind kind) {
    switch (kind) {
    case wind::QcEpisode::Kind::Implausible:
        return QStringLiteral("quality: speed");
    case wind::QcEpisode::Kind::FlatSpeed:
        return QStringLiteral("quality: rotor");
    case wind::QcEpisode::Kind::FlatDirection:
        return QStringLiteral("quality: vane");
    case wind::QcEpisode::Kind::GustFactor:
        return QStringLiteral("quality: gust factor");
    }
    return QStringLiteral("quality");
}

} // namespace

void WindStation::ApplyQualitySettings() {
    const wind::QcSettings defaults;
    wind::QcSettings qc;
    qc.enabled = settings::QcEnabled.Boolean();
    qc.maxSpeedMps = PositiveOr(settings::QcMaxSpeed, defaults.maxSpeedMps);
    const double rotorFactor =
        pDisplaySpeedSensor ? pDisplaySpeedSensor->RotorVal() : settings::RotorVal.Double();
    qc.rotorCeilingMps = wind::QcSettings::RotorCeilingMps(
        rotorFactor, PositiveOr(settings::QcShortestPeriod, ShortestRotorPeriodMs));
    qc.stepMps = PositiveOr(settings::QcStep, defaults.stepMps);
    qc.flatSpeedMps = PositiveOr(settings::QcFlatSpeed, defaults.flatSpeedMps);
    qc.flatDirectionDegrees = PositiveOr(settings::QcFlatDirection, defaults.flatDirectionDegrees);
    const qint32 minutes = settings::QcFlatMinutes.Int32();
    qc.flatMinutes = minutes > 0 ? minutes : defaults.flatMinutes;
    qc.flatDirectionMinMeanMps =
        PositiveOr(settings::QcFlatDirectionMinMean, defaults.flatDirectionMinMeanMps);
    qc.gustFactor = PositiveOr(settings::QcGustFactor, defaults.gustFactor);
    qc.gustFactorMinMeanMps =
        PositiveOr(settings::QcGustFactorMinMean, defaults.gustFactorMinMeanMps);
    pQuality.SetSettings(qc);
}

void WindStation::CheckQuality(StationReading& reading) {
    const qint64 ms = reading.time.toMSecsSinceEpoch();
    const double mps = reading.speed / reading.unitsPerMps;
    reading.qc = pQuality.AddReading(ms, mps, reading.directionDegrees);
    // Seconds this reading closed are older than it: their verdicts first, so a spike found
    // now leaves the live figures before the reading's own figures are read.
    TakeQualityResults();
    if (reading.qc.speed == wind::QcFlag::Fail)
        pStatistics.AddFailed(ms);
    else
        pStatistics.Add(ms, mps, reading.directionDegrees, reading.qc);
}

void WindStation::TakeQualityResults() {
    for (const WindSecond& second : pQuality.Judged()) {
        pStatistics.Judge(second);
        pAviation.TakeSecond(second);
        pSecondsToHand.push_back(second);
    }
    for (const wind::QcEpisode& episode : pQuality.Episodes())
        pEpisodesToTell.push_back(episode);
}

void WindStation::HandOverQuality() {
    if (pSecondsToHand.empty() && pEpisodesToTell.empty())
        return;
    // Taken out first: an output or a handler below may run an event loop in which the next
    // reading adds its own.
    std::vector<WindSecond> seconds;
    seconds.swap(pSecondsToHand);
    std::vector<wind::QcEpisode> episodes;
    episodes.swap(pEpisodesToTell);
    for (const WindSecond& second : seconds) {
        for (const auto& output : pOutputs)
            output->TakeSecond(second);
        emit secondJudged(second);
    }
    const int flatMinutes = pQuality.Settings().flatMinutes;
    for (const wind::QcEpisode& episode : episodes)
        emit outputMessage(StationMessage{episode.Sentence(flatMinutes),
                                          episode.started ? StationMessage::Kind::Warning
                                                          : StationMessage::Kind::Recovery,
                                          QualitySource(episode.kind)});
}

void WindStation::FlushQuality() {
    pQuality.Flush();
    TakeQualityResults();
    HandOverQuality();
}

void WindStation::TickQuality() {
    pQuality.Tick(platform::clock().NowUtc().toMSecsSinceEpoch());
    TakeQualityResults();
    HandOverQuality();
}
