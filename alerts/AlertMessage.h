// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDateTime>
#include <QString>

#include <cmath>

// One message a channel sends: an alert raised or cleared, or a test.
struct AlertMessage {
    QString title;               // "Gust over 25 kn"
    QString text;                // the whole sentence with figures and time
    QString state;               // "raised", "cleared" or "test"
    QString rule;                // the rule's stable id ("3f9a1c07"); empty: a test
    QString condition;           // the condition's key ("gust-above")
    QDateTime time;              // UTC
    double value = std::nan(""); // the watched figure, in `unit`
    QString unit;                // "kn", "s", "min", "%", "°" or empty
    bool health = false;
    int heldBack = 0; // messages merged into this one by the rate limit or quiet hours
};
