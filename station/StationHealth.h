// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

// The station's health at a glance, as the History window's header shows it.
struct StationHealth {
    QString connection; // "Connected", "Connecting", "Board lost", ...
    QDateTime lastLine; // the last accepted line; invalid: none yet
    int acceptedLastMinute = 0;
    int rejectedLastMinute = 0; // lines refused, whatever the reason
    QDateTime lastLogWrite;     // invalid: none
    QString lastPost;           // the last web post's result; empty: none yet
    QString mqtt; // the MQTT connection in words ("connected", "refused: ..."); empty: off
    // The outputs that are on, each with its state in words ("uploads: Windy sent 14:02");
    // empty when none is on.
    QStringList outputs;
};
