// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's connection: opening, and showing the station's connection as it changes.
#include "ui/main/wndMain.h"

#include "app/App.h"
#include "platform/Platform.h"
#include "platform/Version.h"
#include "prefs/Settings.h"
#include "station/StationStartup.h"
#include "ui/prefs/wndPrefs.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

void wndMain::Event_Open() {
    pOpened = true;
    // The label's design-time text is not a reading: gone before any message of the start
    // can show the window behind it.
    staWindSpeed->clear();
    // History records from the start of the run, and can be looked at even without a board.
    pStation->StartHistory();
    QString title = QStringLiteral("Ventaro ") + platform::version::ShortVersion();
    if (TheApp().DebugMode)
        title += QStringLiteral("  DebugMode");
    setWindowTitle(title);

    if (TheApp().SerialPortIndex == -1 && TheApp().FollowAddress.isEmpty()) {
        // First launch, or the saved board is not plugged in: the user sets up the
        // preferences, whose Save runs Init (and whose Cancel quits).
        ShowStatus(QStringLiteral("First Launch"));
        // A saved board that is not plugged in is looked for by its name from the moment the
        // message is raised, as the station does once it runs.
        if (!settings::SerialPortStr.Text().isEmpty()) {
            pSavedPortTimer = new QTimer(this);
            pSavedPortTimer->setObjectName(QStringLiteral("SavedPortTimer"));
            pSavedPortTimer->setInterval(WindStation::ReconnectPollMs);
            connect(pSavedPortTimer, &QTimer::timeout, this, &wndMain::SavedPort_Check);
            pSavedPortTimer->start();
        }
        platform::dialogs().Message(QStringLiteral("Please set up your preferences."), this);
        if (pClosed)
            return; // the application was asked to quit while the message was up
        // Plugged in while the message was up: the start goes on as with the board present.
        if (pSavedPortTimer && OpenWithSavedPort())
            return;
        auto* prefs = new wndPrefs(this, this);
        prefs->firstlaunch = true;
        prefs->init();
        if (pSavedPortTimer) {
            pFirstLaunchPrefs = prefs;
            // Saved or cancelled, the sheet has decided: the look ends.
            connect(prefs, &QDialog::finished, pSavedPortTimer, &QTimer::stop);
        }
        prefs->open();
        return;
    }
    OpenWithBoard();
}

void wndMain::SavedPort_Check() {
    // The message may still be up: the sheet that follows it is what the board can replace.
    if (pClosed || !pFirstLaunchPrefs)
        return;
    const QString name = settings::SerialPortStr.Text();
    if (StationStartup::FindPort(name, nullptr) < 0)
        return;
    if (pFirstLaunchPrefs->Edited()) {
        // The user's edits are theirs to save: the board is offered, not taken.
        pSavedPortTimer->stop();
        pFirstLaunchPrefs->OfferPort(name);
        return;
    }
    // Nothing was changed on the sheet: it goes, and the preferences file stays as it was.
    pFirstLaunchPrefs->Dismiss();
    OpenWithSavedPort();
}

bool wndMain::OpenWithSavedPort() {
    QStringList ports;
    const qint32 index = StationStartup::FindPort(settings::SerialPortStr.Text(), &ports);
    if (index < 0)
        return false;
    pSavedPortTimer->stop();
    TheApp().SerialPortList = ports;
    TheApp().SerialPortIndex = index;
    OpenWithBoard();
    return true;
}

void wndMain::OpenWithBoard() {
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
    pStation->SetDebugMode(TheApp().DebugMode);
    // Saved preferences come through here; the station's Init makes its outputs follow them.
    // Another station's stream, when one is chosen, takes the board's place.
    if (!TheApp().FollowAddress.isEmpty())
        pStation->Follow(TheApp().FollowAddress);
    else
        pStation->Init(portIndex);
}

void wndMain::Timer2_Action() {
    pStation->Timer2_Action();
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
    Quit();
}
