// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "output/StationView.h"

// A station for the uploads' tests: its state is set by the test; its history is a file the
// test writes (nothing records into it, so the test's rows are all there is).
class FakeStation : public StationView {
public:
    explicit FakeStation(const QString& historyPath) : pHistoryPath(historyPath) {}

    StationState::Connection state = StationState::Connection::Live;

    StationState::Connection State() const override { return state; }
    StationReading LastReading(bool* valid) const override {
        if (valid)
            *valid = false;
        return {};
    }
    QDateTime LastLineTime() const override { return {}; }
    QDateTime StartedAt() const override { return {}; }
    QString FirmwareVersion() const override { return {}; }
    QString Units() const override { return QStringLiteral("Knots"); }
    double UnitsPerMps() const override { return 1.943844; }
    double AlarmSpeed() const override { return 100; }
    bool AlarmLatched() const override { return false; }
    quint64 AcceptedLines() const override { return 0; }
    QList<QPair<QString, quint64>> RejectedLines() const override { return {}; }
    WindFigures Figures() const override { return {}; }
    QString HistoryPath() const override { return pHistoryPath; }
    QList<OutputHealth> OutputsHealth() const override { return {}; }
    void RequestReset(const QString&) override {}

private:
    QString pHistoryPath;
};
