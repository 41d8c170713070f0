// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QObject>
#include <QString>

// The station's connection to its board, and the one table of words each audience reads it in.
namespace StationState {
Q_NAMESPACE

enum class Connection {
    Idle,          // no receiver yet, or closed
    NoBoard,       // no port chosen
    Connecting,    // port open, no accepted line yet
    Live,          // lines are arriving
    Lost,          // the board went away; looked for every two seconds
    Failed,        // the port could not be opened
    FirmwareError, // a board with old firmware; its port is closed
    TimedOut,      // no accepted line within ten seconds; the port stays open
    Silent         // lines stopped arriving on an open port after the board was live
};
Q_ENUM_NS(Connection)

// For the History window's header and status lines: "Connected", "Board lost", ...
QString Heading(Connection state);
// For machines (MQTT state, the web API): "connected", "lost", ...
QString Key(Connection state);
// A sentence, "The board is connected.", ...
QString Sentence(Connection state);
// For the journal: the sentence about the board on `port`, which is looked for again every
// `lookSeconds` where it is lost or cannot be opened ("Connecting to the board on port ...").
QString JournalLine(Connection state, const QString& port, int lookSeconds);
// True while readings can arrive (Live); Silent and the rest mean no fresh wind.
inline bool Measuring(Connection state) {
    return state == Connection::Live;
}

} // namespace StationState
