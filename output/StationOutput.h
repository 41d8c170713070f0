// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "output/AlertAnnouncement.h"
#include "output/OutputHealth.h"
#include "output/StationConnection.h"
#include "output/StationMessage.h"
#include "output/StationReading.h"
#include "output/WorkAnnouncement.h"
#include "wind/WindSecond.h"

#include <QObject>

class StationView;

// One output of the station (the wind log, web posting, history, MQTT, the web server, network
// uploads, alerts). It builds itself from the settings, takes each accepted reading and the
// station's events, owns its state and reports its health. The station calls it in a fixed
// order; a slow output queues its work and returns at once: it never holds the station.
class StationOutput : public QObject {
    Q_OBJECT
public:
    explicit StationOutput(StationView& station, QObject* parent = nullptr)
        : QObject(parent), pStation(station) {}

    // A short name for health lists and the journal ("web", "uploads", "alerts").
    virtual QString OutputName() const = 0;
    // The settings were read or changed: start, restart or stop to match them. Settings that did
    // not change leave a running output alone.
    virtual void ApplySettings() {}
    // One accepted reading, after the station processed it.
    virtual void TakeReading(const StationReading& reading) { Q_UNUSED(reading) }
    // A whole second closed with its final quality verdict, once the following second could
    // tell a spike: about a second after its last reading, oldest first, before the reading
    // that closed it. A failed second is for counting only, never for a figure.
    virtual void TakeSecond(const WindSecond& second) { Q_UNUSED(second) }
    virtual void ConnectionChanged(StationState::Connection state) { Q_UNUSED(state) }
    virtual void AlarmChanged(bool latched) { Q_UNUSED(latched) }
    // The read-out's statistics (maximum, minimum, average) and the alarm were reset.
    virtual void StatisticsReset() {}
    // The alerts announced a new list of rules (StationView::AlertRules()).
    virtual void AlertRulesChanged() {}
    // An alert raised or cleared: true when this output delivered it, with `words` saying how.
    // An output that does not carry alerts leaves it (false, words untouched).
    virtual bool TakeAlert(const AnnouncedAlert& alert, QString* words) {
        Q_UNUSED(alert)
        Q_UNUSED(words)
        return false;
    }
    // The go/no-go output announced new profile states, job or trends (StationView::Work()).
    virtual void WorkChanged() {}
    // A job to start or stop: true when this output did it; false with `words` when it refused
    // (words left empty: jobs are not this output's).
    virtual bool TakeJobRequest(const JobRequest& request, QString* words) {
        Q_UNUSED(request)
        Q_UNUSED(words)
        return false;
    }
    // An orderly stop (the program quits): say goodbye to peers, close files.
    virtual void Stop() {}
    virtual OutputHealth Health() const = 0;

signals:
    // A sentence for the user (journal line, status line), with its kind.
    void messageForUser(const StationMessage& message);
    // Health() changed in a way worth showing (a state in words, not every success).
    void healthChanged();

protected:
    StationView& Station() const { return pStation; }

private:
    StationView& pStation;
};
