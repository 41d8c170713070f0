// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "output/StationOutput.h"

#include <QString>

#include <functional>
#include <memory>

class HistoryRecorder;

// The wind history as one of the station's outputs: every closed second, with the station's
// quality verdict, goes to a recorder that stores seconds and minutes on a thread of its own. What
// the user must know about it (paused, resumed, a damaged file kept aside, read-only) leaves as
// messages with their kind.
class HistoryOutput : public StationOutput {
    Q_OBJECT
public:
    // `now`: the clock that stamps the readings, in ms since 1970.
    HistoryOutput(StationView& station, std::function<qint64()> now, QObject* parent = nullptr);
    ~HistoryOutput() override;

    QString OutputName() const override { return QStringLiteral("history"); }
    void TakeSecond(const WindSecond& second) override;
    OutputHealth Health() const override;

    // Records into the history file `path` from now on (nothing when already recording). A
    // second program on the same profile finds the history read-only.
    void Start(const QString& path);
    // Hands over the last rows and waits for the writer.
    void Finish();
    HistoryRecorder* Recorder() const { return pRecorder.get(); }

private:
    std::function<qint64()> pNow;
    std::unique_ptr<HistoryRecorder> pRecorder;
};
