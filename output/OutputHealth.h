// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// One part of an output that works for several peers (each network of the uploads), told in the
// same words as a whole output, so the page, the metrics and Home Assistant can show each one
// without knowing the output that runs it.
struct OutputPart {
    QString key;           // for machines: metric labels, topics, entity ids ("windy")
    QString name;          // for people ("Windy")
    bool enabled = false;  // switched on in the settings
    bool ok = true;        // working as asked
    QString word;          // the state in one word ("ok", "waiting", "refused", "no_answer", ...)
    QString state;         // the last result in words ("sent 14:02"); never a secret
    QDateTime lastSuccess; // invalid: none yet
    quint64 successes = 0;
    quint64 failures = 0;
    // Attempts since start by result ("ok", "refused", "too_soon", "no_answer", "error"), every
    // result listed, in that order.
    QList<QPair<QString, quint64>> attempts;
};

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
    // The output's parts, each on or off, for an output made of several; empty for the others.
    QList<OutputPart> parts;
};
