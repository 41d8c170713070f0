// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/StationConnection.h"

#include <QCoreApplication>

namespace StationState {
namespace {

struct Words {
    Connection state;
    const char* heading;
    const char* key;
    const char* sentence;
    const char* journal; // %1: the port, %2: seconds between looks
};

constexpr Words kWords[] = {
    {Connection::Idle, "Not connected", "idle", "The station is not connected.",
     "The station is not connected."},
    {Connection::NoBoard, "No board chosen", "no board", "No board is chosen.",
     "No board is chosen."},
    {Connection::Connecting, "Connecting", "connecting", "Connecting to the board.",
     "Connecting to the board on port \"%1\"."},
    {Connection::Live, "Connected", "connected", "The board is connected.",
     "Connected: readings arrive from the board on port \"%1\"."},
    {Connection::Lost, "Board lost", "connection lost", "The board was lost; looking for it.",
     "Connection Lost: the board on port \"%1\" went away; looking for it every %2 seconds."},
    {Connection::Failed, "Port failed", "port failed", "The board's port could not be opened.",
     "Connection Failed: looking at port \"%1\" again every %2 seconds."},
    {Connection::FirmwareError, "Old firmware", "firmware error",
     "The board's firmware is too old.", "Error: Firmware incompatibility"},
    {Connection::TimedOut, "No data", "no data", "The board sent no data in time.",
     "Failed to Connect!"},
    {Connection::Silent, "No data", "no data",
     "The board stopped sending data; its port is still open.",
     "The board stopped sending data; its port is still open."},
};

const Words& Find(Connection state) {
    for (const Words& w : kWords)
        if (w.state == state)
            return w;
    return kWords[0];
}

} // namespace

QString Heading(Connection state) {
    return QCoreApplication::translate("StationState", Find(state).heading);
}

QString Key(Connection state) {
    return QLatin1String(Find(state).key);
}

QString Sentence(Connection state) {
    return QCoreApplication::translate("StationState", Find(state).sentence);
}

QString JournalLine(Connection state, const QString& port, int lookSeconds) {
    QString line = QCoreApplication::translate("StationState", Find(state).journal);
    if (line.contains(QLatin1String("%1")))
        line = line.arg(port);
    if (line.contains(QLatin1String("%2")))
        line = line.arg(lookSeconds);
    return line;
}

} // namespace StationState
