// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "prefs/PrefsHost.h"
#include "station/WindStation.h"
#include "ui/main/OutputStatusLine.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>

class AlertsTray;
class Compass;
class HistoryWindow;
class RunwaysPanel;
class wndGoNoGo;
class StationHealthTracker;
class wndStations;
class QAction;
class QCheckBox;
class QDateTime;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class wndPrefs;

// The program's one working window: it shows what the station (WindStation) does. Every
// accepted reading appears beside the compass dial, the connection's state in the reading
// label, the alarm as a red label, and what the user must know in message boxes; the logging
// buttons and the menu commands call the station. It keeps a debug log in debug mode and hosts
// the preferences window.
//
// The handlers are split by concern: connection (wndMainConnection.cpp), the reading display
// (wndMainUpdate.cpp), layout, geometry and debug log (wndMainLayout.cpp), the wind log buttons
// (wndMainLogging.cpp) and the menu commands (wndMainMenu.cpp).
// Its name is described (CONTRIBUTING.md lists it); do not rename.
class wndMain : public QMainWindow, public PrefsHost {
    Q_OBJECT
public:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    // Connection and start (wndMainConnection.cpp)
    void Event_Open();
    // Sets up the station on the port found at start-up.
    void Init();
    // Sets up the station on the port the preferences chose, which becomes the run's port.
    void Init(qint32 portIndex) override;
    void Timer2_Action();
    void Event_Close();
    // Reading display (wndMainUpdate.cpp)
    void pshResetDisplays_Action();
    // Layout, geometry and debug log (wndMainLayout.cpp)
    void Layout();
    void CreateControls();
    bool Event_CancelClose(bool appQuitting);
    void ShowLog();
    void logText(const QString& text);
    void pshClear_Action();
    // The caption label `staLabel` of index 0 ("Maximum:"), 1 ("Average:") or 2 ("Minimum:").
    QLabel* staLabel(int index) const;
    // Wind log and posting (wndMainLogging.cpp): the station does the work.
    void StartLogging();
    void StopLogging();
    // Appends `text` to the log file. Returns false when it could not be written, after the
    // user was told and logging was switched off.
    bool LogToFile(const QString& text);
    void Timer1_Action();
    void radOn_Action();
    void radOff_Action();
    bool staWindSpeed_MouseDown(int x, int y);
    void LogToInternet();
    void PostLiveDisplay();
    // Menu commands (wndMainMenu.cpp)
    void AddMenuHandlers();
    void Event_EnableMenuItems();
    bool AppleAboutVentaro_Action();
    bool EditAlarmTest_Action();
    bool EditPreferences_Action();
    bool AppleCheckforUpdates_Action();
    bool HelpVentaroontheWeb_Action();
    bool HelpDocumentation_Action();
    QAction* FileMenu() const;
    QAction* FileQuit() const;
    QAction* EditMenu() const;
    QAction* EditUndo() const;
    QAction* UntitledMenu1() const;
    QAction* EditCut() const;
    QAction* EditCopy() const;
    QAction* EditPaste() const;
    QAction* EditClear() const;
    QAction* UntitledMenu0() const;
    QAction* EditSelectAll() const;
    QAction* UntitledSeparator0() const;
    QAction* EditAlarmTest() const;
    QAction* UntitledSeparator1() const;
    QAction* EditPreferences() const;
    QAction* HelpMenu() const;
    QAction* AppleAboutVentaro() const;
    QAction* AppleCheckforUpdates() const;
    QAction* UntitledSeparator2() const;
    QAction* HelpVentaroontheWeb() const;
    QAction* HelpDocumentation() const;
    // Controls, named as their objectName.
    Compass* myCompass = nullptr;
    QPlainTextEdit* edtDebugLog = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* radOn = nullptr;
    QRadioButton* radOff = nullptr;
    QLabel* staWindSpeed = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* staMax = nullptr;
    QLabel* staAverage = nullptr;
    QLabel* staMin = nullptr;
    QPushButton* pshResetDisplays = nullptr;
    QLabel* staMaxDT = nullptr;
    QLabel* staSinceDT = nullptr;
    QLabel* staMinDT = nullptr;
    QLabel* staAlarmMessage = nullptr;
    QCheckBox* chkLog = nullptr;
    QPushButton* pshClear = nullptr;

    // --- The program's own.
    // The window's size in normal mode, and the size limits of the debug layout. Sizes are
    // those of the content area below the menu bar.
    static constexpr int NormalWidth = 585;
    static constexpr int NormalHeight = 265;
    static constexpr int DebugHeight = 600;
    static constexpr int DebugMinHeight = 400;
    static constexpr int DebugMaxSize = 1600;

    explicit wndMain(QWidget* parent = nullptr);
    ~wndMain() override;

    // --- Connection and start (wndMainConnection.cpp)
    // A start without a known board looks for the saved one by name every
    // WindStation::ReconnectPollMs; this is one look.
    void SavedPort_Check();
    // The running station the window shows.
    WindStation* Station() const { return pStation; }

    // --- Reading display (wndMainUpdate.cpp)
    // Shows one reading the station took: read-outs, alarm, dial and debug line. (Named so it
    // cannot hide QWidget::update(), the repaint request.)
    void ShowReading(const StationReading& reading);
    // Empties the seven reading labels and hides "Alarm On!", as a reset of the displays does.
    void ClearDisplays();

    // --- Layout, geometry and debug log (wndMainLayout.cpp)
    // The application quits (File > Quit, the tray's Quit, a stop signal): the close sequence
    // runs whether the window is shown or kept in the tray.
    void Quit();
    // The content area's size (the window without its menu bar), as stored and restored.
    int ContentWidth() const;
    int ContentHeight() const;
    void SetContentSize(int width, int height);

    // --- Menu commands (wndMainMenu.cpp)
    // Opens the "Home Automation…" window; its Save makes the station follow the new settings.
    bool EditHomeAutomation_Action();
    // Opens the "Networks…" window; its Save makes the station follow the new settings.
    bool EditNetworks_Action();
    // Opens the "Alerts…" window; its Save makes the station follow the new settings.
    bool EditAlerts_Action();
    // Opens the History window beside this one (made on first use, then raised).
    bool ViewHistory_Action();
    // Shows the station's page address and a QR code for a phone.
    bool ViewOpenOnPhone_Action();
    // Shows the stations of "StationsList:" side by side.
    bool ViewStations_Action();
    // View > Runways: the aviation wind beside the main window.
    bool ViewRunways_Action();
    RunwaysPanel* Runways() const;
    bool ViewGoNoGo_Action();
    // The menu or item of that name in the window's menu bar, or nullptr.
    QAction* MenuItem(const QString& name) const;
    QAction* ViewHistory() const;
    QAction* ViewOpenOnPhone() const;
    HistoryWindow* History() const;

    // --- PrefsHost
    bool LoggingOn() const override;
    void SelectLoggingOff() override;
    void ShowMainWindow() override;
    void QuitApplication() override;

    // The display form of a date-time: the system's short date, ", " and its long time.
    static QString DisplayDateTime(const QDateTime& when);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Connects the station's signals to what the window shows.
    void ShowStation();
    void Station_ConnectionChanged(WindStation::Connection state, const QString& text);
    void Station_WatchdogTicked();
    // A sentence from one of the station's outputs, shown by its kind and source.
    void Station_OutputMessage(const StationMessage& message);
    // The outputs' trouble, all of it, on the status line (hidden when all are well).
    void ShowOutputStatus();
    // The station's logging state, shown on the logging buttons.
    void Station_LoggingChanged(bool on);
    // Shows a date-time in one of the three date-time labels, fitted to its width.
    void ShowDateTime(QLabel* label, const QDateTime& when);
    // Shows a reading in the reading label in its reading font, fitted to the label's width.
    void ShowFitted(QLabel* label, const QString& text);
    // The same from `base` (the status font for connection texts).
    void ShowFitted(QLabel* label, const QString& text, const QFont& base);
    // The start with a known board: the debug log or the normal size, the saved position, Init.
    void OpenWithBoard();
    // Opens with the saved board when it is listed now; false, doing nothing, when it is not.
    bool OpenWithSavedPort();
    // Shows a connection or start-up text in the reading label, fitted as a reading is.
    void ShowStatus(const QString& text);
    // Places the debug controls for the current content size.
    void PlaceDebugControls();
    // Keeps a restored position on a screen, so a window stored on a monitor that has since
    // gone does not open out of reach.
    QPoint OnScreen(const QPoint& position) const;
    // The height of the menu bar when it lies inside the window.
    int MenuBarHeight() const;

    QWidget* pContent = nullptr;
    QPointer<HistoryWindow> pHistoryWindow;
    QPointer<RunwaysPanel> pRunwaysPanel;
    QPointer<wndGoNoGo> pGoNoGoWindow;
    StationHealthTracker* pHealth = nullptr;
    QPointer<wndStations> pStations;
    QString pHistoryMessage;            // the history's last word, for a window opened later
    QLabel* pStaOutputStatus = nullptr; // the outputs' trouble (web, MQTT, each network, ...)
    OutputStatusLine pStatusLine;       // what it says
    std::array<QLabel*, 3> pStaLabel{};
    // The reading label's font for readings (errors use a smaller one), its metrics, and the
    // font the last reading was fitted to.
    QFont pReadingFont;
    QFontMetrics pReadingMetrics{QFont()};
    QFont pFittedFont;
    QFont pFittedBase; // the font the last fitted text started from
    // The status texts' font: the reading font, 12 pixels after a firmware error.
    QFont pStatusFont;
    static constexpr int MinReadingPixels = 16;
    WindStation* pStation = nullptr;
    bool pClosed = false;
    // A start without a known board: the saved board looked for by name, and the first-launch
    // Preferences sheet it may make unnecessary.
    QTimer* pSavedPortTimer = nullptr;
    QPointer<wndPrefs> pFirstLaunchPrefs;
    // The tray icon; with "KeepInTray:" closing the window only hides it, until its Quit.
    AlertsTray* pTray = nullptr;
    bool pQuitting = false;
    bool pOpened = false; // Event_Open has run
    // The date-time each date-time label shows, so a reading that leaves it unchanged costs no
    // formatting.
    QHash<const QLabel*, QDateTime> pShownDateTimes;
};
