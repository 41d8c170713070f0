// SPDX-License-Identifier: GPL-3.0-or-later
// The station's wind log and web posting: the front ends' requests, handed to the two outputs
// that keep the logging run, the log tick and the posts.
#include "station/WindStation.h"

#include "logging/WebPostingOutput.h"
#include "logging/WindLogOutput.h"

void WindStation::WireLogging() {
    WindLogOutput* log = pWindLog;
    connect(log, &WindLogOutput::writeFailed, this,
            [this](const QString& text) { Tell(text, Severity::Error); });
    connect(log, &WindLogOutput::loggingOffRequested, this, &WindStation::loggingOffRequested);
    connect(log, &WindLogOutput::loggingChanged, this, &WindStation::loggingChanged);
    connect(log, &WindLogOutput::textWritten, this, &WindStation::Debug);
    // The tick's line, then the summary of the same interval.
    connect(log, &WindLogOutput::lineLogged, this,
            [this](const QString& line, const QString& logString) {
                emit logLineWritten(line);
                pWebPosting->TickLogged(logString);
            });
    connect(pWebPosting, &WebPostingOutput::postFinished, this, &WindStation::postFinished);
}

void WindStation::StartLogging() {
    if (pWindLog->Logging())
        return;
    pWindLog->StartLogging();
    // Live posts count afresh from every start, with the interval as now set.
    pWebPosting->LoggingStarted();
}

void WindStation::StopLogging() {
    pWindLog->StopLogging();
}

bool WindStation::LogToFile(const QString& text) {
    return pWindLog->LogToFile(text);
}

void WindStation::Timer1_Action() {
    pWindLog->Timer1_Action();
}

bool WindStation::Logging() const {
    return pWindLog->Logging();
}

bool WindStation::LogTicking() const {
    return pWindLog->Ticking();
}

QString WindStation::LogPath() const {
    return pWindLog->LogPath();
}

void WindStation::SetLogRetry(int ms) {
    pWindLog->SetRetryAfterFailure(ms);
}

void WindStation::LogToInternet() {
    pWebPosting->LogToInternet(pWindLog->IntervalLogString());
}

void WindStation::PostLiveDisplay() {
    pWebPosting->PostLiveDisplay();
}
