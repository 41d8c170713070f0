// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/App.h"

#include "prefs/PrefsModule.h"
#include "station/StationStartup.h"

#include <QCoreApplication>

App& TheApp() {
    static App app;
    return app;
}

void App::Event_Open() {
    // The start-up both front ends share: the store, the saved port found by name among the
    // ports present, and debug mode ("Debug.txt" beside the executable, or --debug).
    SerialPortIndex = -1;
    const StationStartup::Result started = StationStartup::Start(QCoreApplication::arguments());
    SerialPortList << started.portList;
    SerialPortIndex = started.portIndex;
    DebugMode = started.debugMode;
    FollowAddress = StationStartup::FollowAddress(QCoreApplication::arguments());
}

void App::Event_Close() {
    PrefsModule::SavePrefs();
}
