// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's wind log and posting commands: the logging buttons start and stop the
// station's log; clicking the reading reveals the log file.
#include "ui/main/wndMain.h"

#include "prefs/PrefsModule.h"

#include <QFileInfo>
#include <QRadioButton>

void wndMain::StartLogging() {
    pStation->StartLogging();
}

void wndMain::StopLogging() {
    pStation->Log().StopLogging();
}

bool wndMain::LogToFile(const QString& text) {
    return pStation->Log().LogToFile(text);
}

void wndMain::Timer1_Action() {
    pStation->Log().Timer1_Action();
}

void wndMain::LogToInternet() {
    pStation->LogToInternet();
}

void wndMain::PostLiveDisplay() {
    pStation->Posting().PostLiveDisplay();
}

void wndMain::radOn_Action() {
    if (radOn->isChecked())
        StartLogging();
}

void wndMain::radOff_Action() {
    if (radOff->isChecked())
        StopLogging();
}

bool wndMain::staWindSpeed_MouseDown(int x, int y) {
    Q_UNUSED(x);
    Q_UNUSED(y);
    const QString path = pStation->Log().LogPath();
    if (QFileInfo::exists(path))
        PrefsModule::Reveal(path);
    return false;
}

bool wndMain::LoggingOn() const {
    return pStation->Log().Logging();
}

void wndMain::SelectLoggingOff() {
    radOff->setChecked(true);
}
