// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "wind/WindTrend.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the go/no-go output hands to the station for the others to show (the page and its API,
// MQTT and Home Assistant, the alerts, the window and the tray): each work-window profile's
// state, the job being recorded, and the wind trends.
struct AnnouncedProfile {
    QString name;
    QString level;                 // "GO", "CAUTION", "STOP"
    QString reason;                // "gust 11.2 mph above 10 mph at 14:02"
    qint64 since = 0;              // UTC seconds: when the level began
    std::optional<qint64> clearAt; // after a STOP, while inside: when GO may come back
    std::optional<double> mean;    // the profile's mean and gust, in its unit at the working
    std::optional<double> gust;    // height
    QString unitLabel;             // "mph"
    QString text;                  // the profile as stored (WorkProfiles: line)

    bool operator==(const AnnouncedProfile& o) const {
        return name == o.name && level == o.level && reason == o.reason && since == o.since &&
               clearAt == o.clearAt && mean == o.mean && gust == o.gust &&
               unitLabel == o.unitLabel && text == o.text;
    }
};

struct AnnouncedJob {
    bool running = false;
    qint64 id = 0; // the record's number in the history file
    QString name;
    QString operatorName;
    QString profile;
    qint64 started = 0; // UTC seconds

    bool operator==(const AnnouncedJob& o) const {
        return running == o.running && id == o.id && name == o.name &&
               operatorName == o.operatorName && profile == o.profile && started == o.started;
    }
};

struct WorkAnnouncement {
    QList<AnnouncedProfile> profiles;
    AnnouncedJob job;
    // The wind trends over `trend.windowMinutes`, and their words in the station's unit.
    wind::WindTrend trend;
    QStringList trendWords;
};

// A job started or stopped from a front end, the page, Home Assistant or the tray.
struct JobRequest {
    enum class Kind { Start, Stop };
    Kind kind = Kind::Start;
    QString name;         // Start: the job's name
    QString operatorName; // Start: who does the work
    QString profile;      // Start: the profile's name
    QString who;          // who asked ("window", "web API", "Home Assistant"), for the record
};
