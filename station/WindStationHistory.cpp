// SPDX-License-Identifier: GPL-3.0-or-later
// The station's history: an output fed with every accepted reading.
#include "station/WindStation.h"

#include "history/HistoryOutput.h"
#include "history/HistoryRecorder.h"
#include "platform/Platform.h"

#include <QDir>

QString WindStation::DefaultHistoryPath() {
    return QDir(platform::folders().Data()).filePath(QStringLiteral("ventaro/history.sqlite"));
}

void WindStation::StartHistory() {
    Output<HistoryOutput>()->Start(DefaultHistoryPath());
}

void WindStation::StopHistory() {
    Output<HistoryOutput>()->Finish();
}

QString WindStation::HistoryPath() const {
    const HistoryRecorder* recorder = Output<HistoryOutput>()->Recorder();
    return recorder ? recorder->Path() : QString();
}
