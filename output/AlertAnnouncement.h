// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include <cmath>

// What the alerts tell the station for the outputs that show alerts elsewhere (MQTT and Home
// Assistant): the rules that go there, each with its stable id and whether it is on, and each
// alert raised or cleared. The alerts never talk to those outputs themselves.
struct AnnouncedRule {
    QString id;          // stable, stored with the rule ("3f9a1c07"): topics and unique ids
    QString title;       // the entity's name ("Gust over 25 kn")
    bool health = false; // a rule on the station's health (a problem), else on the wind
    bool on = false;     // the alert is raised now

    bool operator==(const AnnouncedRule& other) const {
        return id == other.id && title == other.title && health == other.health && on == other.on;
    }
};

struct AnnouncedAlert {
    QString rule;                // the rule's id; empty: a test
    QString title;               // "Gust over 25 kn"
    QString text;                // the whole sentence with figures and time
    QString state;               // "raised", "cleared" or "test"
    QString condition;           // the condition's key ("gust-above")
    QDateTime time;              // UTC
    double value = std::nan(""); // the watched figure, in `unit`
    QString unit;                // "kn", "s", "min", "%", "°" or empty
};
