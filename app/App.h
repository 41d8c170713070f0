#pragma once
#include <QStringList>
#include <QtGlobal>

// The application object: start-up (store self-test, defaults, preferences file, serial port
// discovery, debug mode) and the last step of shutdown (writing the preferences file). It also
// holds the debug flag and the chosen port for the whole run. Reached through TheApp().
class App {
public:
    bool DebugMode = false;
    qint32 SerialPortIndex = 0;
    QStringList SerialPortList;

    void Event_Open();
    void Event_Close();
};

App& TheApp();
