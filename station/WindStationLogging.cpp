// The station's wind log: starting and stopping a logging run, and one line per tick.
#include "station/WindStation.h"

#include "logging/WindLogFile.h"
#include "logging/WindLogText.h"
#include "platform/Platform.h"
#include "prefs/Settings.h"
#include "sensors/WindDirectionSensor.h"
#include "sensors/WindSpeedSensor.h"
#include "station/SensorFactory.h"

#include <QTimer>

QString WindStation::LogPath() const {
    return settings::WindDataFilePath.Text();
}

bool WindStation::LogTicking() const {
    return Timer1->isActive();
}

void WindStation::StartLogging() {
    const QDateTime now = platform::clock().Now();
    WindLogFile::EnsureExists(LogPath());

    const std::shared_ptr<WindSpeedSensor> log = SensorFactory::MakeLogSpeedSensor();
    myLogSpeedSensor = log;

    // A write that fails has already told the user and asked for logging off: the run ends
    // there, without the rest of its start block and without a timer.
    const QString end = WindLogText::LineEnding();
    const QString interval = WindLogText::IntervalInUse(settings::LogInterval.Text());
    if (!LogToFile(end))
        return;
    if (!LogToFile(WindLogText::StartBanner(now, log->Units(), interval, log->GetAveMethStr()) +
                   end))
        return;
    if (!LogToFile(WindLogText::Header(log->GetHeaderString()) + end))
        return;

    Timer1->setInterval(WindLogText::PeriodMs(interval));
    Timer1->start();
}

void WindStation::StopLogging() {
    const QDateTime now = platform::clock().Now();
    // Readings of the unfinished interval are dropped without a line.
    myLogSpeedSensor.reset();
    const QString end = WindLogText::LineEnding();
    LogToFile(WindLogText::StopBanner(now) + end);
    LogToFile(end);
    Timer1->stop();
}

bool WindStation::LogToFile(const QString& text) {
    Debug(text);
    if (WindLogFile::Append(LogPath(), text))
        return true;
    // No further tick may run into the same failure while the message is up.
    Timer1->stop();
    Tell(QStringLiteral("Can't find/write log file, please fix this in Preferences"),
         Severity::Error);
    emit loggingOffRequested();
    return false;
}

void WindStation::Timer1_Action() {
    const QDateTime now = platform::clock().Now();
    const std::shared_ptr<WindSpeedSensor> log = myLogSpeedSensor;
    const std::shared_ptr<WindDirectionSensor> direction = myWindDirectionSensor;
    if (!log || !direction)
        return;
    // While the board is gone there is nothing to log: no line (a "0.0" would read as calm),
    // no summary; the log shows the gap and the next interval starts afresh.
    if (pState == Connection::Lost) {
        log->Reset();
        return;
    }
    const QString logString = log->GetLogString();
    const QString line = WindLogText::DataLine(now, logString, direction->GetDirectionAsText(),
                                               direction->GetDirectionAsDegrees());
    if (!LogToFile(line + WindLogText::LineEnding()))
        return; // logging is off now: no post, no reset
    emit logLineWritten(line);
    if (settings::PostInternet.Boolean()) {
        pTickLogString = logString;
        LogToInternet();
        pTickLogString.clear();
    }
    log->Reset();
}
