// SPDX-License-Identifier: GPL-3.0-or-later
#include "logging/WindLogOutput.h"

#include "logging/WindLogFile.h"
#include "logging/WindLogText.h"
#include "output/StationView.h"
#include "platform/Platform.h"
#include "prefs/Settings.h"
#include "sensors/WindSpeedSensor.h"

#include <QTimer>

namespace {

const QString Source = QStringLiteral("wind log");

} // namespace

WindLogOutput::WindLogOutput(StationView& station, SensorMaker makeLogSensor, QObject* parent)
    : StationOutput(station, parent), pMakeLogSensor(std::move(makeLogSensor)) {
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // A coarse timer may fire up to 5 % early or late; a precise one is scheduled from its
    // last due time, so log lines keep their interval.
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &WindLogOutput::Timer1_Action);

    pRetryTimer = new QTimer(this);
    pRetryTimer->setObjectName(QStringLiteral("LogRetryTimer"));
    connect(pRetryTimer, &QTimer::timeout, this, &WindLogOutput::Retry_Action);

    pHealth.name = OutputName();
}

WindLogOutput::~WindLogOutput() = default;

QString WindLogOutput::LogPath() const {
    return settings::WindDataFilePath.Text();
}

bool WindLogOutput::Ticking() const {
    return Timer1->isActive();
}

void WindLogOutput::SetRetryAfterFailure(int ms) {
    pRetryMs = ms > 0 ? ms : 0;
    pRetryTimer->setInterval(pRetryMs);
}

void WindLogOutput::ApplySettings() {
    // As every set-up of the station does: a new sensor from the settings, idle until a run
    // starts (which makes its own). A run that is going keeps its sensor and its units.
    if (!pLogging)
        myLogSpeedSensor = pMakeLogSensor();
}

void WindLogOutput::TakeReading(const StationReading& reading) {
    // The sensor collects only while the log tick runs: fed while logging is off, its list of
    // readings (averaging methods 1 to 5) would grow without end.
    if (myLogSpeedSensor && Timer1->isActive())
        myLogSpeedSensor->ProcessMeasurement(reading.speedField);
}

void WindLogOutput::StartLogging() {
    if (pLogging)
        return;
    pLogging = true;
    pWaiting = false;
    pToldReason = false;
    pHealth.ok = true;
    pHealth.state.clear();
    emit loggingChanged(true);
    emit healthChanged();
    BeginRun();
}

bool WindLogOutput::BeginRun() {
    const QDateTime now = platform::clock().Now();
    WindLogFile::EnsureExists(LogPath());

    const std::shared_ptr<WindSpeedSensor> log = pMakeLogSensor();
    myLogSpeedSensor = log;

    // A write that fails has already been told: the run ends there (or waits), without the
    // rest of its start block and without a tick.
    const QString end = WindLogText::LineEnding();
    const QString interval = WindLogText::IntervalInUse(settings::LogInterval.Text());
    if (!LogToFile(end))
        return false;
    if (!LogToFile(WindLogText::StartBanner(now, log->Units(), interval, log->GetAveMethStr()) +
                   end))
        return false;
    if (!LogToFile(WindLogText::Header(log->GetHeaderString()) + end))
        return false;

    Timer1->setInterval(WindLogText::PeriodMs(interval));
    Timer1->start();
    return true;
}

void WindLogOutput::StopLogging() {
    if (!pLogging)
        return;
    const QDateTime now = platform::clock().Now();
    pLogging = false;
    // While waiting for the file the stop banner is tried without telling its failure again.
    pQuiet = pWaiting;
    pWaiting = false;
    pRetryTimer->stop();
    // Readings of the unfinished interval are dropped without a line.
    myLogSpeedSensor.reset();
    const QString end = WindLogText::LineEnding();
    LogToFile(WindLogText::StopBanner(now) + end);
    LogToFile(end);
    pQuiet = false;
    Timer1->stop();
    pHealth.state.clear();
    emit loggingChanged(false);
    emit healthChanged();
}

bool WindLogOutput::LogToFile(const QString& text) {
    emit textWritten(text);
    QString why;
    if (WindLogFile::Append(LogPath(), text, &why))
        return true;
    // No further tick may run into the same failure while the failure is told.
    Timer1->stop();
    ++pHealth.failures;
    if (pQuiet)
        return false;
    pHealth.ok = false;
    pHealth.state = QStringLiteral("cannot write: ") + why;
    emit healthChanged();
    if (pRetryMs > 0 && pLogging) {
        if (!pWaiting) {
            pWaiting = true;
            pRetryTimer->start();
            emit messageForUser(
                {QStringLiteral("The wind log \"%1\" cannot be written: %2. Logging waits and "
                                "tries again every %3 seconds.")
                     .arg(LogPath(), why)
                     .arg(pRetryMs / 1000.0),
                 StationMessage::Kind::Error, Source});
        }
        return false;
    }
    TellReason(why);
    if (pRetryMs > 0)
        return false; // no user to ask: the run is over already
    emit writeFailed(QStringLiteral("Can't find/write log file, please fix this in Preferences"));
    emit loggingOffRequested();
    return false;
}

void WindLogOutput::TellReason(const QString& why) {
    // The reason goes beside the described message, once for one trouble.
    if (pToldReason)
        return;
    pToldReason = true;
    emit messageForUser(
        {QStringLiteral("The wind log \"%1\" cannot be written: %2.").arg(LogPath(), why),
         StationMessage::Kind::Error, Source});
}

void WindLogOutput::Retry_Action() {
    if (!pLogging || !pWaiting) {
        pRetryTimer->stop();
        return;
    }
    pQuiet = true;
    const bool resumed = BeginRun();
    pQuiet = false;
    if (!resumed)
        return;
    pWaiting = false;
    pRetryTimer->stop();
    pHealth.ok = true;
    pHealth.state.clear();
    emit healthChanged();
    emit messageForUser(
        {QStringLiteral("The wind log \"%1\" can be written again: logging resumes.")
             .arg(LogPath()),
         StationMessage::Kind::Recovery, Source});
}

void WindLogOutput::Timer1_Action() {
    const QDateTime now = platform::clock().Now();
    const std::shared_ptr<WindSpeedSensor> log = myLogSpeedSensor;
    if (!log)
        return;
    // An interval that had readings gets its line and summary whatever the connection is now
    // (a board lost before the tick still measured them). Only an interval without a reading
    // (connecting, timed out, wrong firmware, a board gone quiet or away) measured no wind: no
    // line (a "0.0" would read as calm) and no summary; the log shows the gap.
    if (log->MeasurementCount() == 0)
        return;
    const QString logString = log->GetLogString();
    // The direction at the moment of the tick: the last reading's.
    const StationReading last = Station().LastReading();
    const QString line =
        WindLogText::DataLine(now, logString, last.directionText, last.directionDegrees);
    if (!LogToFile(line + WindLogText::LineEnding()))
        return; // logging is off now (or waits): no post, no reset
    ++pHealth.successes;
    pHealth.lastSuccess = now;
    pTickLogString = logString;
    emit lineLogged(line, logString);
    pTickLogString.clear();
    log->Reset();
}

QString WindLogOutput::IntervalLogString() const {
    if (!pTickLogString.isEmpty())
        return pTickLogString;
    return myLogSpeedSensor ? myLogSpeedSensor->GetLogString() : QString();
}

OutputHealth WindLogOutput::Health() const {
    OutputHealth health = pHealth;
    health.enabled = pLogging;
    if (pLogging && health.state.isEmpty())
        health.state = QStringLiteral("logging to ") + LogPath();
    return health;
}
