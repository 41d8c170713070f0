// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "output/StationOutput.h"
#include "uploads/UploadScheduler.h"

#include <QList>

// The station's uploads to wind and weather networks, each on or off in its own settings
// ("WindyEnabled:", "WindyStation:", ...). The health says how each network is doing in words;
// the journal hears of each change of a network's state, not of each upload. Each network is a
// part of the health, for the page, the metrics and Home Assistant.
class UploadsOutput : public StationOutput {
    Q_OBJECT
public:
    explicit UploadsOutput(StationView& station, UploadScheduler::Clock now = {},
                           QObject* parent = nullptr);

    QString OutputName() const override { return QStringLiteral("uploads"); }
    void ApplySettings() override;
    void ConnectionChanged(StationState::Connection state) override;
    void Stop() override;
    OutputHealth Health() const override;

    // Each network's health ("windy", "windguru", "wu", "pws", "wow", "cwop").
    QList<OutputHealth> NetworksHealth() const;
    UploadScheduler& Scheduler() { return pScheduler; }

    // The settings of network `key` as the preferences hold them (with the station details).
    static UploadSettings ReadSettings(const QString& key);

private:
    UploadScheduler pScheduler;
};
