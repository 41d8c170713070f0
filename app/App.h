// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QStringList>
#include <QtGlobal>

// The application object: start-up (store self-test, defaults, preferences file, serial port
// discovery, debug mode) and the last step of shutdown (writing the preferences file). It also
// holds the debug flag and the chosen port for the whole run. Reached through TheApp().
// Its name is described (CONTRIBUTING.md lists it); do not rename.
class App {
public:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    bool DebugMode = false;
    qint32 SerialPortIndex = 0;
    QStringList SerialPortList;

    void Event_Open();
    void Event_Close();

    // --- The program's own.
    // The station followed instead of a board (--follow, or "FollowUrl:"); empty: the board.
    QString FollowAddress;
};

App& TheApp();
