// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "output/StationView.h"

// A station for the go/no-go tests: the test sets its figures; the history file is a real one
// in a temporary folder; what the output announces is kept.
class GoNoGoStation : public StationView {
public:
    explicit GoNoGoStation(const QString& historyPath) : pHistoryPath(historyPath) {}

    WindFigures figures;
    QString units = QStringLiteral("MPH");
    WorkAnnouncement announced;
    int announcements = 0;

    StationState::Connection State() const override { return StationState::Connection::Live; }
    StationReading LastReading(bool* valid) const override {
        if (valid)
            *valid = false;
        return {};
    }
    QDateTime LastLineTime() const override { return {}; }
    QDateTime StartedAt() const override { return {}; }
    QString FirmwareVersion() const override { return {}; }
    QString Units() const override { return units; }
    double UnitsPerMps() const override { return 2.236936; }
    double AlarmSpeed() const override { return 100; }
    bool AlarmLatched() const override { return false; }
    quint64 AcceptedLines() const override { return 0; }
    QList<QPair<QString, quint64>> RejectedLines() const override { return {}; }
    WindFigures Figures() const override { return figures; }
    QString HistoryPath() const override { return pHistoryPath; }
    QString historyState = QStringLiteral("recording"); // the history output's state in words
    QList<OutputHealth> OutputsHealth() const override {
        OutputHealth history;
        history.name = QStringLiteral("history");
        history.enabled = !pHistoryPath.isEmpty();
        history.state = historyState;
        return {history};
    }
    void RequestReset(const QString&) override {}
    void AnnounceWork(const WorkAnnouncement& work) override {
        announced = work;
        ++announcements;
    }
    WorkAnnouncement Work() const override { return announced; }

    void SetHistoryPath(const QString& path) { pHistoryPath = path; }

private:
    QString pHistoryPath;
};
