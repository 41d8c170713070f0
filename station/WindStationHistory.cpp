// SPDX-License-Identifier: GPL-3.0-or-later
// The station's history: an output fed with every accepted reading.
#include "station/WindStation.h"

#include "history/HistoryOutput.h"
#include "platform/Platform.h"

#include <QDir>

QString WindStation::HistoryPath() {
    return QDir(platform::folders().Data()).filePath(QStringLiteral("ventaro/history.sqlite"));
}

void WindStation::StartHistory() {
    pHistory->Start(HistoryPath());
}

void WindStation::StopHistory() {
    pHistory->Finish();
}

HistoryRecorder* WindStation::History() const {
    return pHistory->Recorder();
}
