// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's connection: opening, and showing the station's connection as it changes.
#include "ui/main/wndMain.h"

#include "app/App.h"
#include "platform/Platform.h"
#include "platform/Version.h"
#include "prefs/Settings.h"
#include "ui/prefs/wndPrefs.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>

void wndMain::Event_Open() {
    // The label's design-time text is not a reading: gone before any message of the start
    // can show the window behind it.
    staWindSpeed->clear();
    // History records from the start of the run, and can be looked at even without a board.
    myStation->StartHistory();
    QString title = QStringLiteral("Ventaro ") + platform::version::ShortVersion();
    if (TheApp().DebugMode)
        title += QStringLiteral("  DebugMode");
    setWindowTitle(title);

    if (TheApp().SerialPortIndex == -1) {
        // First launch, or the saved board is not plugged in: the user sets up the
        // preferences, whose Save runs Init (and whose Cancel quits).
        ShowStatus(QStringLiteral("First Launch"));
        platform::dialogs().Message(QStringLiteral("Please set up your preferences."), this);
        if (pClosed)
            return; // the application was asked to quit while the message was up
        auto* prefs = new wndPrefs(this, this);
        prefs->firstlaunch = true;
        prefs->init();
        prefs->open();
        return;
    }

    if (TheApp().DebugMode)
        ShowLog();
    else
        SetContentSize(NormalWidth, NormalHeight);
    const qint32 top = settings::WindowTop.Int32();
    const qint32 left = settings::WindowLeft.Int32();
    move(OnScreen(QPoint(left, top)));
    Init();
    // `make run` without a display shows the History window beside this one in its picture.
    if (qEnvironmentVariableIsSet("VENTARO_OPEN_HISTORY"))
        ViewHistory_Action();
}

void wndMain::Init() {
    Init(TheApp().SerialPortIndex);
}

void wndMain::Init(qint32 portIndex) {
    TheApp().SerialPortIndex = portIndex;
    edtDebugLog->clear();
    myStation->SetDebugMode(TheApp().DebugMode);
    // Saved preferences come through here; the station's Init makes its outputs follow them.
    myStation->Init(portIndex);
}

void wndMain::Timer2_Action() {
    myStation->Timer2_Action();
}

void wndMain::Station_WatchdogTicked() {
    const QString shown = staWindSpeed->text();
    if (shown.size() <= 16)
        ShowStatus(shown + QLatin1Char('.'));
    else
        ShowStatus(QStringLiteral("Connecting"));
}

void wndMain::Station_ConnectionChanged(WindStation::Connection state, const QString& text) {
    // The firmware error shrinks the status texts for the rest of the run.
    if (state == WindStation::Connection::FirmwareError)
        pStatusFont.setPixelSize(12);
    if (!text.isEmpty())
        ShowStatus(text);
}

void wndMain::ShowStatus(const QString& text) {
    ShowFitted(staWindSpeed, text, pStatusFont);
}

void wndMain::Event_Close() {
    QCoreApplication::quit();
}

void wndMain::ShowMainWindow() {
    show();
    raise();
    activateWindow();
}

void wndMain::QuitApplication() {
    close();
}
