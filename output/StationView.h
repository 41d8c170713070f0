// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "output/AlertAnnouncement.h"
#include "output/OutputHealth.h"
#include "output/StationConnection.h"
#include "output/StationReading.h"
#include "output/WorkAnnouncement.h"
#include "wind/AviationReport.h"
#include "wind/WindStatistics.h"

#include <QDateTime>
#include <QList>
#include <QString>

// What an output may see of the station, and the few things it may ask of it. Outputs are given
// this, never the station itself, so none reaches into the station's members.
class StationView {
public:
    virtual ~StationView() = default;

    virtual StationState::Connection State() const = 0;
    // The connection in the words of headers and the page: StationState::Heading, or
    // "following <name>" while another station's stream brings the readings.
    virtual QString ConnectionHeading() const { return StationState::Heading(State()); }
    // The last processed reading; `valid` false before the first one.
    virtual StationReading LastReading(bool* valid = nullptr) const = 0;
    // When the board's last accepted line arrived (UTC); invalid: none yet.
    virtual QDateTime LastLineTime() const = 0;
    virtual QDateTime StartedAt() const = 0;
    virtual QString FirmwareVersion() const = 0;
    // The read-out's unit as written ("Knots"), its value of 1 m/s, and the alarm speed in it.
    virtual QString Units() const = 0;
    virtual double UnitsPerMps() const = 0;
    virtual double AlarmSpeed() const = 0;
    virtual bool AlarmLatched() const = 0;
    // Lines taken in since start: accepted, and refused by reason ("checksum", "fields", ...).
    virtual quint64 AcceptedLines() const = 0;
    virtual QList<QPair<QString, quint64>> RejectedLines() const = 0;
    // The live wind figures in m/s (means, gust and lull with where they lie, direction and
    // its spread), kept by the station from every accepted reading, whether or not the
    // history records.
    virtual WindFigures Figures() const = 0;
    // The history file being recorded, for an output that reads the store through history/'s
    // HistoryQuery or HistoryStore; empty while the history is off.
    virtual QString HistoryPath() const = 0;
    // The aviation wind (wind group, runway components) as of now, from the judged seconds and
    // the runway settings; a view without it gives an empty report (missing groups).
    virtual AviationReport Aviation() const { return {}; }
    // Every output's health, in the station's order.
    virtual QList<OutputHealth> OutputsHealth() const = 0;

    // Resets the read-out's statistics and the latched alarm and sends "F" to the board, as the
    // window's Reset Displays does; `who` says who asked ("web API", "Home Assistant"), for the
    // journal.
    virtual void RequestReset(const QString& who) = 0;

    // The alerts' side of home automation: the rules that go there (replacing the last list;
    // empty when alerts are off) and each alert. The station hands them to every output; an
    // alert is delivered when one of them took it, and `words` says how it went ("published",
    // "not sent: ..."). A view without such outputs keeps nothing and delivers nothing.
    virtual void AnnounceAlertRules(const QList<AnnouncedRule>& rules) { Q_UNUSED(rules) }
    virtual QList<AnnouncedRule> AlertRules() const { return {}; }
    virtual bool AnnounceAlert(const AnnouncedAlert& alert, QString* words) {
        Q_UNUSED(alert)
        if (words)
            *words = QStringLiteral("not sent: nothing publishes alerts");
        return false;
    }

    // Go or no-go: the profiles' states, the job and the trends as the go/no-go output last
    // announced them (the station hands them to every output), and a job started or stopped
    // by someone: true when an output took it, with `words` saying what happened.
    virtual void AnnounceWork(const WorkAnnouncement& work) { Q_UNUSED(work) }
    virtual WorkAnnouncement Work() const { return {}; }
    virtual bool RequestJob(const JobRequest& request, QString* words) {
        Q_UNUSED(request)
        if (words)
            *words = QStringLiteral("no job record: go/no-go is not running");
        return false;
    }
};
