#pragma once
#include <QDateTime>
#include <QString>

// The station's health at a glance, as the History window's header shows it.
struct StationHealth {
    QString connection; // "Connected", "Connecting", "Board lost", ...
    QDateTime lastLine; // the last accepted line; invalid: none yet
    int acceptedLastMinute = 0;
    int rejectedLastMinute = 0; // lines refused, whatever the reason
    QDateTime lastLogWrite;     // invalid: none
    QString lastPost;           // the last web post's result; empty: none yet
};
