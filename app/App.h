// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QStringList>
#include <QtGlobal>

// The application object: start-up (store self-test, defaults, preferences file, serial port
// discovery, debug mode) and the last step of shutdown (writing the preferences file). It also
// holds the debug flag and the chosen port for the whole run. Reached through TheApp().
class App { // Described name.
public:
    bool DebugMode = false;     // Described name.
    qint32 SerialPortIndex = 0; // Described name.
    QStringList SerialPortList; // Described name.

    void Event_Open();  // Described name.
    void Event_Close(); // Described name.
};

App& TheApp();
