// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's menu commands: handlers bound to the menu bar's items by name, and the
// enabling of the program's own items whenever a menu opens.
#include "ui/main/wndMain.h"

#include "follow/StationsBoard.h"
#include "ui/stations/wndStations.h"

#include "history/HistoryOutput.h"
#include "mqtt/MqttOutput.h"
#include "platform/Platform.h"
#include "platform/Vendor.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "station/StationHealthTracker.h"
#include "ui/about/wndAbout.h"
#include "ui/alerts/wndAlerts.h"
#include "ui/aviation/RunwaysPanel.h"
#include "ui/gonogo/wndGoNoGo.h"
#include "ui/history/HistoryWindow.h"
#include "ui/main/MenuBar1.h"
#include "ui/mqtt/wndHomeAutomation.h"
#include "ui/prefs/wndPrefs.h"
#include "ui/update/wAutoUpdate.h"
#include "ui/uploads/wndNetworks.h"
#include "ui/web/wndOpenOnPhone.h"
#include "uploads/UploadsOutput.h"
#include "web/WebOutput.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

// Wires the shared menu bar to this window. The program's own items are added to the bar first, so
// the name lookups and the menu scan further down also reach them. An item whose name the bar does
// not know is skipped without any error.
void wndMain::AddMenuHandlers() {
    using Handler = bool (wndMain::*)();
    // Each name must match the object name that MenuItem looks up. A misspelt name leaves that
    // item connected to nothing, and nothing reports it.
    const struct {
        const char* item;
        Handler handler;
    } bindings[] = {
        {"AppleAboutVentaro", &wndMain::AppleAboutVentaro_Action},
        {"EditAlarmTest", &wndMain::EditAlarmTest_Action},
        {"EditPreferences", &wndMain::EditPreferences_Action},
        {"EditHomeAutomation", &wndMain::EditHomeAutomation_Action},
        {"EditNetworks", &wndMain::EditNetworks_Action},
        {"EditAlerts", &wndMain::EditAlerts_Action},
        {"AppleCheckforUpdates", &wndMain::AppleCheckforUpdates_Action},
        {"HelpVentaroontheWeb", &wndMain::HelpVentaroontheWeb_Action},
        {"HelpDocumentation", &wndMain::HelpDocumentation_Action},
        {"ViewHistory", &wndMain::ViewHistory_Action},
        {"ViewOpenOnPhone", &wndMain::ViewOpenOnPhone_Action},
        {"ViewStations", &wndMain::ViewStations_Action},
        {"ViewRunways", &wndMain::ViewRunways_Action},
        {"ViewGoNoGo", &wndMain::ViewGoNoGo_Action},
    };
    // This only runs when the bar is a MenuBar1. It must come before the bindings loop and the
    // menu scan, or the added items would get no handler and their menus no enabling.
    if (auto* bar = qobject_cast<MenuBar1*>(menuWidget())) {
        bar->AddViewMenu();
        bar->AddHomeAutomationItem();
        bar->AddNetworksItem();
        bar->AddAlertsItem();
    }
    // "Keep running in the tray": checked as stored, stored (and written) when toggled.
    if (QAction* keep = MenuItem(QStringLiteral("ViewKeepInTray"))) {
        // The check is set from the stored value now, and set again each time the View menu opens,
        // so the mark follows the preferences rather than only their state at start-up.
        keep->setChecked(AlertsSettings::FromPrefs().keepInTray);
        if (QAction* view = MenuItem(QStringLiteral("ViewMenu")); view && view->menu())
            connect(view->menu(), &QMenu::aboutToShow, this,
                    [keep] { keep->setChecked(AlertsSettings::FromPrefs().keepInTray); });
        // A toggle writes the preferences file at once. The result of SavePrefs is not looked at
        // here.
        connect(keep, &QAction::triggered, this, [](bool on) {
            settings::KeepInTray.Set(on);
            PrefsModule::SavePrefs();
        });
    }
    // Bound with this window as the context, so the shared menu bar forgets a window that
    // has gone.
    for (const auto& binding : bindings) {
        // A name can resolve to an item or to a whole menu (see MenuItem).
        if (QAction* item = MenuItem(QString::fromLatin1(binding.item))) {
            // The handler is copied into the lambda, because `binding` is a reference into the
            // loop.
            const Handler handler = binding.handler;
            // With `this` as the context, the connection ends when this window is destroyed, even
            // though the bar is shared.
            connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        }
    }
    // Quit closes every window (the menu bar's own handler) and then this one, which a close
    // kept in the tray would only have hidden.
    if (QAction* quit = FileQuit())
        connect(quit, &QAction::triggered, this, &wndMain::Quit);
    // findChildren also returns submenus and the menus added above. Each of them gets its own
    // aboutToShow connection.
    if (const QWidget* bar = menuWidget()) {
        const auto menus = bar->findChildren<QMenu*>();
        for (QMenu* menu : menus)
            connect(menu, &QMenu::aboutToShow, this, &wndMain::Event_EnableMenuItems);
    }
}

// Runs each time any menu opens and re-enables four items, passing over those the bar lacks.
// Nothing in this code disables them.
void wndMain::Event_EnableMenuItems() {
    for (QAction* item :
         {EditPreferences(), EditAlarmTest(), HelpVentaroontheWeb(), HelpDocumentation()}) {
        if (item)
            item->setEnabled(true);
    }
}

// The About window is given the firmware version as the station reports it when the window opens.
bool wndMain::AppleAboutVentaro_Action() {
    wndAbout::Open(this, pStation->FirmwareVersion());
    return false;
}

// The alarm message is made visible before the test is started. ClearDisplays is what hides it
// again.
bool wndMain::EditAlarmTest_Action() {
    staAlarmMessage->setVisible(true);
    pStation->AlarmTest();
    return false;
}

// A new preferences sheet is made on every call, with this window as its parent.
bool wndMain::EditPreferences_Action() {
    auto* prefs = new wndPrefs(this, this);
    prefs->init();
    prefs->open();
    return false;
}

// The sheet works on the MQTT output's running publisher. When the sheet is saved, the station
// applies the output settings again. WA_DeleteOnClose frees the sheet once it closes.
bool wndMain::EditHomeAutomation_Action() {
    auto* window = new wndHomeAutomation(pStation->Output<MqttOutput>()->Publisher(), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &wndHomeAutomation::saved, pStation, &WindStation::ApplyOutputSettings);
    window->init();
    window->open();
    return false;
}

// This follows the same pattern as Home Automation, working on the uploads output.
bool wndMain::EditNetworks_Action() {
    auto* window = new wndNetworks(pStation->Output<UploadsOutput>(), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &wndNetworks::saved, pStation, &WindStation::ApplyOutputSettings);
    window->init();
    window->open();
    return false;
}

bool wndMain::EditAlerts_Action() {
    auto* window = new wndAlerts(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &wndAlerts::saved, pStation, &WindStation::ApplyOutputSettings);
    // The station is handed over before init, which fills the sheet.
    window->SetStation(pStation);
    window->init();
    window->open();
    return false;
}

// The checker is made on the heap with no parent; its lifetime is left to the check and the
// progress window.
bool wndMain::AppleCheckforUpdates_Action() {
    // The checker owns itself: it goes when its check ends, or with its progress window.
    auto* checker = new cAutoUpdate();
    // Follow comes before CheckVersion, so the progress side is in place before the check starts.
    wAutoUpdate::Follow(checker);
    checker->CheckVersion(this);
    return false;
}

bool wndMain::HelpVentaroontheWeb_Action() {
    platform::OpenUrlOrSay(Vendor::HomePage(), this);
    return false;
}

// The PDF is looked for in the application folder. When it is absent, the menu choice does nothing
// and shows no message.
bool wndMain::HelpDocumentation_Action() {
    const QString path = QDir(platform::folders().Application())
                             .filePath(QStringLiteral("Ventaro Instructions.pdf"));
    if (QFileInfo::exists(path))
        platform::OpenPathOrSay(path, this);
    return false;
}

// The name is looked up first among items, then among menus, where the menu's own action is
// returned. That way both leaf items and whole menus such as "ViewMenu" resolve. The result is
// nullptr when the bar is not a MenuBar1 or the name is unknown.
QAction* wndMain::MenuItem(const QString& name) const {
    const auto* bar = qobject_cast<const MenuBar1*>(menuWidget());
    if (!bar)
        return nullptr;
    if (QAction* item = bar->Item(name))
        return item;
    if (QMenu* menu = bar->Menu(name))
        return menu->menuAction();
    return nullptr;
}

// These accessors resolve their item by name on every call and keep nothing, so each one can
// return nullptr.
QAction* wndMain::FileMenu() const {
    return MenuItem(QStringLiteral("FileMenu"));
}
QAction* wndMain::FileQuit() const {
    return MenuItem(QStringLiteral("FileQuit"));
}
QAction* wndMain::EditMenu() const {
    return MenuItem(QStringLiteral("EditMenu"));
}
QAction* wndMain::EditUndo() const {
    return MenuItem(QStringLiteral("EditUndo"));
}
QAction* wndMain::UntitledMenu1() const {
    return MenuItem(QStringLiteral("UntitledMenu1"));
}
QAction* wndMain::EditCut() const {
    return MenuItem(QStringLiteral("EditCut"));
}
QAction* wndMain::EditCopy() const {
    return MenuItem(QStringLiteral("EditCopy"));
}
QAction* wndMain::EditPaste() const {
    return MenuItem(QStringLiteral("EditPaste"));
}
QAction* wndMain::EditClear() const {
    return MenuItem(QStringLiteral("EditClear"));
}
QAction* wndMain::UntitledMenu0() const {
    return MenuItem(QStringLiteral("UntitledMenu0"));
}
QAction* wndMain::EditSelectAll() const {
    return MenuItem(QStringLiteral("EditSelectAll"));
}
QAction* wndMain::UntitledSeparator0() const {
    return MenuItem(QStringLiteral("UntitledSeparator0"));
}
QAction* wndMain::EditAlarmTest() const {
    return MenuItem(QStringLiteral("EditAlarmTest"));
}
QAction* wndMain::UntitledSeparator1() const {
    return MenuItem(QStringLiteral("UntitledSeparator1"));
}
QAction* wndMain::EditPreferences() const {
    return MenuItem(QStringLiteral("EditPreferences"));
}
QAction* wndMain::HelpMenu() const {
    return MenuItem(QStringLiteral("HelpMenu"));
}
QAction* wndMain::AppleAboutVentaro() const {
    return MenuItem(QStringLiteral("AppleAboutVentaro"));
}
QAction* wndMain::AppleCheckforUpdates() const {
    return MenuItem(QStringLiteral("AppleCheckforUpdates"));
}
QAction* wndMain::UntitledSeparator2() const {
    return MenuItem(QStringLiteral("UntitledSeparator2"));
}
QAction* wndMain::HelpVentaroontheWeb() const {
    return MenuItem(QStringLiteral("HelpVentaroontheWeb"));
}
QAction* wndMain::HelpDocumentation() const {
    return MenuItem(QStringLiteral("HelpDocumentation"));
}

QAction* wndMain::ViewOpenOnPhone() const {
    return MenuItem(QStringLiteral("ViewOpenOnPhone"));
}

// The window is only made when pStations is null. The station list is read from the preferences
// when it is made, so a window that is already open keeps the list it started with.
bool wndMain::ViewStations_Action() {
    // One window at a time, raised when asked again; its list as the preferences hold it now.
    if (!pStations)
        pStations = new wndStations(StationsBoard::Addresses(settings::StationsList.Text()), this);
    pStations->setAttribute(Qt::WA_DeleteOnClose);
    pStations->show();
    pStations->raise();
    return false;
}

// The workChanged connection is made only when the window is created, so each Go/No-Go window is
// refreshed through one connection.
bool wndMain::ViewGoNoGo_Action() {
    if (!pGoNoGoWindow) {
        pGoNoGoWindow = new wndGoNoGo(*pStation, this);
        pGoNoGoWindow->setAttribute(Qt::WA_DeleteOnClose);
        connect(pStation, &WindStation::workChanged, pGoNoGoWindow, &wndGoNoGo::Refresh);
    }
    pGoNoGoWindow->show();
    pGoNoGoWindow->raise();
    pGoNoGoWindow->activateWindow();
    return false;
}

// The addresses and health state come from the web output when there is one. Otherwise both stay
// empty.
bool wndMain::ViewOpenOnPhone_Action() {
    QStringList addresses;
    bool tokenNeeded = false;
    QString why;
    if (const WebOutput* web = pStation->Output<WebOutput>()) {
        addresses = web->Addresses();
        why = web->Health().state;
    }
    // A token is counted as needed only when the stored token is not blank once trimmed; spaces
    // alone count as no token.
    tokenNeeded = !settings::WebToken.Text().trimmed().isEmpty();
    // With the web output turned off in the preferences, no health state is passed on.
    if (!settings::WebEnabled.Boolean())
        why.clear();
    auto* window = new wndOpenOnPhone(addresses, tokenNeeded, why, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // When a station name is asked for, the Networks sheet opens and moves to its station page.
    // The sheet is taken to be the last direct child of its type, the one just created.
    connect(window, &wndOpenOnPhone::stationNameWanted, this, [this] {
        EditNetworks_Action();
        const auto opened = findChildren<wndNetworks*>(Qt::FindDirectChildrenOnly);
        if (!opened.isEmpty()) // the newest: the one just opened
            opened.last()->ShowStationPage();
    });
    window->open();
    return false;
}

// Only one panel is made. It gets a getter rather than a copy, so it reads the station's aviation
// data each time it asks.
bool wndMain::ViewRunways_Action() {
    if (!pRunwaysPanel) {
        pRunwaysPanel =
            new RunwaysPanel([station = pStation] { return station->Aviation(); }, this);
        // Saving the panel makes the station apply its output settings again, as the sheets do.
        connect(pRunwaysPanel, &RunwaysPanel::saved, pStation, &WindStation::ApplyOutputSettings);
        // Beside the main window, which stays as it is.
        pRunwaysPanel->move(frameGeometry().topRight() + QPoint(8, 40));
    }
    pRunwaysPanel->show();
    pRunwaysPanel->raise();
    pRunwaysPanel->activateWindow();
    return false;
}

// This is null until Runways has been opened.
RunwaysPanel* wndMain::Runways() const {
    return pRunwaysPanel;
}

QAction* wndMain::ViewHistory() const {
    return MenuItem(QStringLiteral("ViewHistory"));
}

// The window is created once, from the history output's recorder and the default history path. Its
// health and figures are read through callbacks, so they are current whenever the window asks.
bool wndMain::ViewHistory_Action() {
    if (!pHistoryWindow) {
        pHistoryWindow = new HistoryWindow(pStation->Output<HistoryOutput>()->Recorder(),
                                           WindStation::DefaultHistoryPath(), this);
        HistoryWindow* window = pHistoryWindow;
        // The callback captures `this` and reads pHealth at call time.
        window->SetHealthSource([this] { return pHealth->Health(); });
        window->SetFiguresSource([station = pStation] { return station->Figures(); });
        window->ShowMessage(pHistoryMessage);
        // Beside the main window, unless it remembers a place of its own.
        window->move(frameGeometry().topRight() + QPoint(8, 0));
        // Each reading updates the window's unit, so a change of units reaches it without
        // reopening it.
        connect(pStation, &WindStation::readingTaken, window,
                [window](const StationReading& r) { window->SetUnit(r.units, r.unitsPerMps); });
    }
    // Unit and alarm are pushed each time the window is shown, but only when the station has a
    // display speed sensor.
    if (pStation->myDisplaySpeedSensor()) {
        pHistoryWindow->SetUnit(pStation->Units(), pStation->UnitsPerMps());
        // Every setting is an alarm: an empty or zero one latches at the first speed above 0.
        pHistoryWindow->SetAlarm(pStation->AlarmSpeed());
    }
    pHistoryWindow->show();
    pHistoryWindow->raise();
    pHistoryWindow->activateWindow();
    return false;
}

// This is null until History has been opened.
HistoryWindow* wndMain::History() const {
    return pHistoryWindow;
}
