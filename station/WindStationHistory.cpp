// The station's history: a recorder fed with every accepted reading.
#include "station/WindStation.h"

#include "history/HistoryRecorder.h"
#include "platform/Platform.h"

#include <QDir>

QString WindStation::HistoryPath() {
    return QDir(platform::folders().Data()).filePath(QStringLiteral("ventaro/history.sqlite"));
}

void WindStation::StartHistory() {
    if (myHistory)
        return;
    // The recorder closes seconds and minutes by the same clock that stamps the readings.
    myHistory = std::make_unique<HistoryRecorder>(
        HistoryPath(), nullptr, [] { return platform::clock().Now().toMSecsSinceEpoch(); });
    connect(myHistory.get(), &HistoryRecorder::message, this, &WindStation::historyMessage);
    myHistory->Start();
}

void WindStation::StopHistory() {
    // The recorder hands over its last rows and waits for its writer before it goes.
    myHistory.reset();
}
