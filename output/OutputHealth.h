// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDateTime>
#include <QString>

// How one output of the station is doing, in words a user reads ("sent 14:02", "refused: bad
// password", "serving on port 8470") and in counts a monitoring system scrapes.
struct OutputHealth {
    QString name;          // "wind log", "web posting", "history", "mqtt", "web", "windy", ...
    bool enabled = false;  // switched on in the settings
    bool ok = true;        // working as asked (an output that is off is ok)
    QString state;         // the last result in words; empty: nothing to say yet
    QDateTime lastSuccess; // invalid: none yet
    quint64 successes = 0;
    quint64 failures = 0;
};
