// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

// What both front ends do before the station connects, written once: the preferences store
// brought up from its file over the defaults, the debug flag, and the saved port found by name
// among the ports present. The window's App::Event_Open and the service call Start(); the
// station's Init(index) then opens the port found.
namespace StationStartup {

// The preferences file's name in the preferences folder, and its file-format version.
inline const QString PrefsFileName = QStringLiteral("ventaroprefs.txt");
inline constexpr qint32 PrefsFileVersion = 1;
// The command-line option that asks for debug mode (the marker file beside the executable
// also does: on an installed system that folder is not the user's to write).
inline const QString DebugOption = QStringLiteral("--debug");

struct Result {
    bool debugMode = false;
    // The index in `portList` of the port named by "SerialPortStr:"; -1 when it is not there.
    qint32 portIndex = -1;
    // The ports present, in the system's order: entry i names port i.
    QStringList portList;
};

// The store on `fileName` in the preferences folder in force: its self-test, every default,
// then the file over them, then the station id.
void LoadPreferences(const QString& fileName = PrefsFileName);
// Whether debug mode is asked for: a file "Debug.txt" in the executable's folder (only its
// existence counts), or DebugOption among `arguments`.
bool DebugRequested(const QStringList& arguments);
// The station to follow instead of a board: the address after "--follow" (or in
// "--follow=<address>") among `arguments`, else "FollowUrl:"; empty for the board.
QString FollowAddress(const QStringList& arguments);
// The index of the port called `name` in the serial port list, compared ignoring letter case,
// a later match winning; -1 when none. The ports listed on the way go to `list` when given.
qint32 FindPort(const QString& name, QStringList* list = nullptr);
// Whether the port called `name` is there now: a device path (a simulated board, a port given
// by path) when it resolves, a system port when the system lists it.
bool PortPresent(const QString& name);
// All three, in this order: preferences, the saved port, debug mode.
Result Start(const QStringList& arguments, const QString& fileName = PrefsFileName);

} // namespace StationStartup
