// SPDX-License-Identifier: GPL-3.0-or-later
// Following another station: its live stream takes the board's place. Each reading it brings
// goes the board's road (the read-out sensor, the alarm, every output in order); the seconds
// are the source's, judged by its own check (a station judges its readings once), and the
// seconds a broken link missed come back from the source's replay, so the history has no hole.
#include "station/WindStation.h"

#include "follow/FollowEvents.h"
#include "follow/FollowLink.h"
#include "follow/FollowedSeconds.h"
#include "output/StationOutput.h"
#include "platform/Platform.h"
#include "sensors/WindDirectionSensor.h"
#include "sensors/WindSpeedSensor.h"
#include "station/SensorFactory.h"
#include "wind/CompassPoints.h"
#include "wind/WindUnits.h"

#include <QTimer>

#include <cmath>

namespace {

// A source's clock that stepped back by more than this is taken as set anew, not as a repeat.
constexpr qint64 StepBackMs = 60000;

qint64 LocalNowMs() {
    return platform::clock().NowUtc().toMSecsSinceEpoch();
}

// The board's speed field (a rotor period in ms) that gives `mps` with `sensor`'s rotor
// factor, so the read-out and the wind log's own sensor take a followed speed as they take a
// board's line. The rotor factor makes miles per hour (1000 / period * factor); a calm is a
// period of 0.
QString PeriodFor(const WindSpeedSensor& sensor, double mps) {
    const double mph = mps * wind::Mph().perMps;
    if (!(mph > 0) || !(sensor.RotorVal() > 0))
        return QStringLiteral("0");
    const double period = 1000.0 * sensor.RotorVal() / mph;
    return std::isfinite(period) ? QString::number(period, 'g', 17) : QStringLiteral("0");
}

} // namespace

void WindStation::Follow(const QString& pageAddress) {
    pTimer2->stop();
    pReconnectTimer->stop();
    pConnectCounter = 0;
    ReleaseReceiver();
    StopFollowing();
    pPortName.clear();

    pWindDirectionSensor = SensorFactory::MakeDirectionSensor();
    pDisplaySpeedSensor = SensorFactory::MakeDisplaySpeedSensor();
    SetAlarmLatched(false);
    ApplyOutputSettings();

    pFollowAddress = pageAddress.trimmed();
    pFollowSeconds = std::make_unique<FollowedSeconds>();
    pFollow = std::make_unique<FollowLink>();
    connect(pFollow.get(), &FollowLink::linkUp, this, &WindStation::Follow_LinkUp);
    connect(pFollow.get(), &FollowLink::linkDown, this, &WindStation::Follow_LinkDown);
    connect(pFollow.get(), &FollowLink::reading, this, &WindStation::Follow_Reading);
    connect(pFollow.get(), &FollowLink::secondsReplayed, this, &WindStation::Follow_Replayed);
    connect(pFollow.get(), &FollowLink::secondJudged, this, &WindStation::Follow_Judged);

    QString why;
    if (!FollowLink::Valid(pFollowAddress, &why)) {
        pFollowProblem = why;
        SetState(Connection::Failed, QStringLiteral("Connection Failed"));
        Tell(QStringLiteral("Connection Failed: the station at \"%1\" cannot be followed: %2.")
                 .arg(FollowLink::EventsUrl(pFollowAddress).toString(QUrl::RemoveUserInfo), why),
             Severity::Error);
        return;
    }
    SetState(Connection::Connecting, QStringLiteral("Connecting"));
    pFollow->Start(pFollowAddress);
    AutoStartLogging();
}

void WindStation::StopFollowing() {
    if (pFollowSeconds)
        HandOverFollowed(pFollowSeconds->TakeAll());
    if (pFollow) {
        disconnect(pFollow.get(), nullptr, this, nullptr);
        pFollow->Stop();
        // Deleted later: this may run inside one of its signals.
        pFollow.release()->deleteLater();
    }
    pFollowSeconds.reset();
    pFollowFigures.reset();
    pFollowedMs = 0;
    pFollowAddress.clear();
    pFollowedName.clear();
    pFollowProblem.clear();
}

QString WindStation::ConnectionHeading() const {
    if (!pFollowAddress.isEmpty()) {
        // The link, not a board: the window's label words for it.
        if (pState == Connection::Live && !pFollowedName.isEmpty())
            return QStringLiteral("following ") + pFollowedName;
        if (pState == Connection::Lost)
            return QStringLiteral("Connection Lost");
        if (pState == Connection::Failed)
            return QStringLiteral("Connection Failed");
    }
    return StationState::Heading(pState);
}

void WindStation::Follow_LinkUp() {
    pFollowProblem.clear();
    // The source's first event names it; until then the link is still connecting.
}

void WindStation::Follow_LinkDown(const QString& reason) {
    pFollowProblem = reason;
    // The seconds already seen are handed over; what follows comes back with the replay.
    if (pFollowSeconds)
        HandOverFollowed(pFollowSeconds->TakeAll());
    if (pState == Connection::Live || pState == Connection::Silent)
        SetState(Connection::Lost, QStringLiteral("Connection Lost"));
    else if (pState != Connection::Lost && pState != Connection::Failed)
        SetState(Connection::Failed, QStringLiteral("Connection Failed"));
}

void WindStation::Follow_Reading(const follow::FollowedReading& followed) {
    const std::shared_ptr<WindSpeedSensor> display = pDisplaySpeedSensor;
    if (!display || !pFollowSeconds)
        return;
    const qint64 localNow = LocalNowMs();
    const qint64 ageMs = qint64(followed.ageSeconds * 1000.0);
    pFollowOffsetMs = followed.ms + ageMs - localNow;
    pLastLineTime = QDateTime::fromMSecsSinceEpoch(localNow - ageMs, Qt::UTC);
    pFollowFigures = followed.figures;
    // The source says the same reading again when its connection or alarm changes, and as
    // the first event after a reconnection: one reading is taken once. A source whose clock
    // stepped back by more than a minute starts the seconds afresh rather than go silent.
    if (followed.ms <= pFollowedMs && pFollowedMs - followed.ms < StepBackMs)
        return;
    if (followed.ms <= pFollowedMs) {
        HandOverFollowed(pFollowSeconds->TakeAll());
        pFollowSeconds = std::make_unique<FollowedSeconds>();
    }
    pFollowedMs = followed.ms;

    const QString speedField = PeriodFor(*display, followed.mps);
    display->ProcessMeasurement(speedField);
    ++pReadings;
    const bool named = pFollowedName != followed.station;
    pFollowedName = followed.station;
    if (pState != Connection::Live || named)
        SetState(Connection::Live, QStringLiteral("following ") + pFollowedName);

    StationReading reading;
    reading.time = QDateTime::fromMSecsSinceEpoch(followed.ms, Qt::UTC);
    reading.speed = display->GetCurrentSpeed();
    reading.maxSpeed = display->GetMaxSpeed();
    reading.maxTime = display->GetMaxDT();
    reading.averageSpeed = display->GetAverageSpeed();
    reading.since = display->GetResetDT();
    reading.minSpeed = display->GetMinSpeed();
    reading.minTime = display->GetMinDT();
    reading.units = display->Units();
    reading.unitsPerMps = display->UnitsPerMps();
    reading.directionDegrees = followed.direction;
    reading.directionText = WindDirectionSensor::CompassPoint(followed.direction);
    reading.alarm = display->AlarmStatus();
    reading.speedField = speedField;
    reading.qc = followed.qc;
    if (reading.qc.speed == wind::QcFlag::Fail)
        pStatistics.AddFailed(followed.ms);
    else
        pStatistics.Add(followed.ms, followed.mps, followed.direction, reading.qc);
    pFollowSeconds->AddReading(followed.ms, followed.mps, followed.direction, followed.qc);
    pLastReading = reading;
    pHaveReading = true;
    SetAlarmLatched(reading.alarm);

    const QPointer<WindStation> self(this);
    emit readingTaken(reading);
    if (!self || !pFollowSeconds)
        return;
    HandOverFollowed(pFollowSeconds->Take(followed.ms));
    for (const auto& output : pOutputs)
        output->TakeReading(reading);
}

void WindStation::Follow_Replayed(const QVector<WindSecond>& seconds) {
    if (!pFollowSeconds)
        return;
    pFollowSeconds->AddReplayed(seconds);
    HandOverFollowed(pFollowSeconds->Take(seconds.constLast().t * 1000 + 999));
}

void WindStation::Follow_Judged(qint64 t, const wind::QcVerdict& verdict) {
    if (pFollowSeconds)
        pFollowSeconds->Judge(t, verdict);
}

void WindStation::HandOverFollowed(const QVector<WindSecond>& seconds) {
    for (const WindSecond& second : seconds) {
        pStatistics.Judge(second);
        for (const auto& output : pOutputs)
            output->TakeSecond(second);
        emit secondJudged(second);
    }
}

WindFigures WindStation::FollowedFigures() const {
    WindFigures own = pStatistics.Figures(LocalNowMs() + pFollowOffsetMs);
    if (!pFollowFigures)
        return own;
    // What the source's stream carries is the source's word; where its gust and lull lie,
    // the newest 3-s mean and the gust factor are this station's, from the same readings.
    WindFigures f = *pFollowFigures;
    f.gustAt = own.gustAt;
    f.gustDirection = own.gustDirection;
    f.lullAt = own.lullAt;
    f.lullDirection = own.lullDirection;
    f.mean3 = own.mean3;
    f.gustFactor = f.gust && f.mean10 && *f.mean10 > 0 && !f.calm
                       ? std::optional<double>(*f.gust / *f.mean10)
                       : own.gustFactor;
    f.readings10 = own.readings10;
    return f;
}
