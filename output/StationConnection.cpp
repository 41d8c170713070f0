#include "output/StationConnection.h"

#include <QCoreApplication>

namespace StationState {
namespace {

struct Words {
    Connection state;
    const char* heading;
    const char* key;
    const char* sentence;
};

constexpr Words kWords[] = {
    {Connection::Idle, "Not connected", "idle", "The station is not connected."},
    {Connection::NoBoard, "No board chosen", "no board", "No board is chosen."},
    {Connection::Connecting, "Connecting", "connecting", "Connecting to the board."},
    {Connection::Live, "Connected", "connected", "The board is connected."},
    {Connection::Lost, "Board lost", "connection lost", "The board was lost; looking for it."},
    {Connection::Failed, "Port failed", "port failed", "The board's port could not be opened."},
    {Connection::FirmwareError, "Old firmware", "firmware error",
     "The board's firmware is too old."},
    {Connection::TimedOut, "No data", "no data", "The board sent no data in time."},
    {Connection::Silent, "No data", "no data",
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

} // namespace StationState
