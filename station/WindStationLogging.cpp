// SPDX-License-Identifier: GPL-3.0-or-later
// The station's wind log and web posting: the two outputs wired to each other and to the
// station's signals, and the start of a logging run, which both take part in.
#include "station/WindStation.h"

#include "logging/WebPostingOutput.h"
#include "logging/WindLogOutput.h"

void WindStation::WireLogging() {
    WindLogOutput* log = Output<WindLogOutput>();
    WebPostingOutput* posting = Output<WebPostingOutput>();
    connect(log, &WindLogOutput::writeFailed, this,
            [this](const QString& text) { Tell(text, Severity::Error); });
    connect(log, &WindLogOutput::loggingOffRequested, this, &WindStation::loggingOffRequested);
    connect(log, &WindLogOutput::loggingChanged, this, &WindStation::loggingChanged);
    connect(log, &WindLogOutput::textWritten, this, &WindStation::Debug);
    // The tick's line, then the summary of the same interval.
    connect(log, &WindLogOutput::lineLogged, this,
            [this, posting](const QString& line, const QString& logString) {
                emit logLineWritten(line);
                posting->TickLogged(logString);
            });
    connect(posting, &WebPostingOutput::postFinished, this, &WindStation::postFinished);
}

void WindStation::StartLogging() {
    WindLogOutput* log = Output<WindLogOutput>();
    if (log->Logging())
        return;
    log->StartLogging();
    // Live posts count afresh from every start, with the interval as now set.
    Output<WebPostingOutput>()->LoggingStarted();
}

void WindStation::LogToInternet() {
    Output<WebPostingOutput>()->LogToInternet(Output<WindLogOutput>()->IntervalLogString());
}

WindLog& WindStation::Log() const {
    return *Output<WindLogOutput>();
}

WebPosting& WindStation::Posting() const {
    return *Output<WebPostingOutput>();
}
