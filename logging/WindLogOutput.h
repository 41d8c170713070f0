// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "output/StationOutput.h"
#include "output/WindLog.h"

#include <QString>

#include <functional>
#include <memory>

class QTimer;
class WindSpeedSensor;

// The wind log: while a logging run is going, one line per log interval in the log file, framed
// by a start banner with its column header and a stop banner. It keeps the run's state for every
// front end (they ask for a start or a stop and show what it says), its log tick `Timer1` and
// the log sensor that collects the interval's readings.
//
// When a write fails, the described path tells the user and asks for logging off. A program
// without a user at its side (the service) sets a retry period instead: the failure is said
// once, the file is tried again at that period, and the run resumes with a new start block.
class WindLogOutput : public StationOutput, public WindLog {
    Q_OBJECT
public:
    using SensorMaker = std::function<std::shared_ptr<WindSpeedSensor>()>;

    WindLogOutput(StationView& station, SensorMaker makeLogSensor, QObject* parent = nullptr);
    ~WindLogOutput() override;

    QString OutputName() const override { return QStringLiteral("wind log"); }
    // A fresh, idle log sensor from the settings when no run is going (a run keeps its own).
    void ApplySettings() override;
    // Feeds the log sensor while the log tick runs.
    void TakeReading(const StationReading& reading) override;
    OutputHealth Health() const override;

    // Begins a run (nothing when one is going): the file made when missing, a fresh log
    // sensor, the start block, the tick started.
    void StartLogging();
    // Ends the run that is going with its stop banner (nothing when none is).
    void StopLogging() override;
    // Appends `text` to the log file. Returns false when it could not be written, after the
    // failure was told (and, without a retry period, logging off was asked for).
    bool LogToFile(const QString& text) override;
    // One log tick: the interval's line when the interval had readings, then a new interval.
    void Timer1_Action() override;

    // A run is going (from StartLogging to StopLogging), ticking or waiting to retry.
    bool Logging() const override { return pLogging; }
    bool Ticking() const;
    // Waiting for the file to become writable again (retry period set).
    bool Waiting() const { return pWaiting; }
    QString LogPath() const override;
    // The log tick, for looking at, and the run's sensor (nullptr: none).
    const QTimer& LogTimer() const { return *Timer1; }
    std::shared_ptr<WindSpeedSensor> LogSensor() const { return myLogSpeedSensor; }
    // The values of the current interval as a log line writes them ("current,avg,max,min").
    QString IntervalLogString() const;

    // 0 (the default): a failed write is told with the described message and logging off is
    // asked for. Otherwise the run waits and tries the file again every `ms` milliseconds.
    void SetRetryAfterFailure(int ms) override;
    int RetryAfterFailure() const { return pRetryMs; }

signals:
    // The described message box text of a failed write.
    void writeFailed(const QString& text);
    void loggingOffRequested();
    // The run started or stopped.
    void loggingChanged(bool on);
    // A tick wrote `line`; `logString` holds the interval's values exactly as written.
    void lineLogged(const QString& line, const QString& logString);
    // Every text written to the file, for a debug log.
    void textWritten(const QString& text);

private:
    // Writes the start block with a fresh sensor and starts the tick; false when a write
    // failed (told as LogToFile tells).
    bool BeginRun();
    void Retry_Action();
    void TellReason(const QString& why);

    SensorMaker pMakeLogSensor;
    QTimer* Timer1 = nullptr; // the log tick
    QTimer* pRetryTimer = nullptr;
    std::shared_ptr<WindSpeedSensor> myLogSpeedSensor;
    bool pLogging = false;
    bool pWaiting = false;
    bool pQuiet = false;      // writes whose failure is not told again (while waiting)
    bool pToldReason = false; // the reason of the current trouble was told
    int pRetryMs = 0;
    QString pTickLogString; // the values of the line the current tick wrote
    OutputHealth pHealth;
};
