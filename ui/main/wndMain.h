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
class StationHealthTracker;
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
class wndMain : public QMainWindow, public PrefsHost { // Described name.
    Q_OBJECT
public:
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
    void Event_Open(); // Described name.
    // Sets up the station on the port found at start-up.
    void Init(); // Described name.
    // Sets up the station on the port the preferences chose, which becomes the run's port.
    void Init(qint32 portIndex) override; // Described name.
    void Timer2_Action();                 // Described name.
    void Event_Close();                   // Described name.
    // A start without a known board looks for the saved one by name every
    // WindStation::ReconnectPollMs; this is one look.
    void SavedPort_Check();
    // The running station the window shows.
    WindStation* Station() const { return pStation; }

    // --- Reading display (wndMainUpdate.cpp)
    // Shows one reading the station took: read-outs, alarm, dial and debug line. (Named so it
    // cannot hide QWidget::update(), the repaint request.)
    void ShowReading(const StationReading& reading);
    void pshResetDisplays_Action(); // Described name.
    // Empties the seven reading labels and hides "Alarm On!", as a reset of the displays does.
    void ClearDisplays();

    // --- Layout, geometry and debug log (wndMainLayout.cpp)
    void Layout();                            // Described name.
    void CreateControls();                    // Described name.
    bool Event_CancelClose(bool appQuitting); // Described name.
    // The application quits (File > Quit, the tray's Quit, a stop signal): the close sequence
    // runs whether the window is shown or kept in the tray.
    void Quit();
    void ShowLog();                    // Described name.
    void logText(const QString& text); // Described name.
    void pshClear_Action();            // Described name.
    // The caption label `staLabel` of index 0 ("Maximum:"), 1 ("Average:") or 2 ("Minimum:").
    QLabel* staLabel(int index) const; // Described name.
    // The content area's size (the window without its menu bar), as stored and restored.
    int ContentWidth() const;
    int ContentHeight() const;
    void SetContentSize(int width, int height);

    // --- Wind log and posting (wndMainLogging.cpp): the station does the work.
    void StartLogging(); // Described name.
    void StopLogging();  // Described name.
    // Appends `text` to the log file. Returns false when it could not be written, after the
    // user was told and logging was switched off.
    bool LogToFile(const QString& text);       // Described name.
    void Timer1_Action();                      // Described name.
    void radOn_Action();                       // Described name.
    void radOff_Action();                      // Described name.
    bool staWindSpeed_MouseDown(int x, int y); // Described name.
    void LogToInternet();                      // Described name.
    void PostLiveDisplay();                    // Described name.

    // --- Menu commands (wndMainMenu.cpp)
    void AddMenuHandlers();          // Described name.
    void Event_EnableMenuItems();    // Described name.
    bool AppleAboutVentaro_Action(); // Described name.
    bool EditAlarmTest_Action();     // Described name.
    bool EditPreferences_Action();   // Described name.
    // Opens the "Home Automation…" window; its Save makes the station follow the new settings.
    bool EditHomeAutomation_Action();
    // Opens the "Networks…" window; its Save makes the station follow the new settings.
    bool EditNetworks_Action();
    // Opens the "Alerts…" window; its Save makes the station follow the new settings.
    bool EditAlerts_Action();
    bool AppleCheckforUpdates_Action();
    bool HelpVentaroontheWeb_Action();
    bool HelpDocumentation_Action();
    // Opens the History window beside this one (made on first use, then raised).
    bool ViewHistory_Action();
    // Shows the station's page address and a QR code for a phone.
    bool ViewOpenOnPhone_Action();
    // The menu or item of that name in the window's menu bar, or nullptr.
    QAction* MenuItem(const QString& name) const;
    QAction* FileMenu() const;             // Described name.
    QAction* FileQuit() const;             // Described name.
    QAction* EditMenu() const;             // Described name.
    QAction* EditUndo() const;             // Described name.
    QAction* UntitledMenu1() const;        // Described name.
    QAction* EditCut() const;              // Described name.
    QAction* EditCopy() const;             // Described name.
    QAction* EditPaste() const;            // Described name.
    QAction* EditClear() const;            // Described name.
    QAction* UntitledMenu0() const;        // Described name.
    QAction* EditSelectAll() const;        // Described name.
    QAction* UntitledSeparator0() const;   // Described name.
    QAction* EditAlarmTest() const;        // Described name.
    QAction* UntitledSeparator1() const;   // Described name.
    QAction* EditPreferences() const;      // Described name.
    QAction* HelpMenu() const;             // Described name.
    QAction* AppleAboutVentaro() const;    // Described name.
    QAction* AppleCheckforUpdates() const; // Described name.
    QAction* UntitledSeparator2() const;   // Described name.
    QAction* HelpVentaroontheWeb() const;  // Described name.
    QAction* HelpDocumentation() const;    // Described name.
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

    // Controls, named as their objectName.
    Compass* myCompass = nullptr;            // Described name.
    QPlainTextEdit* edtDebugLog = nullptr;   // Described name.
    QGroupBox* GroupBox1 = nullptr;          // Described name.
    QRadioButton* radOn = nullptr;           // Described name.
    QRadioButton* radOff = nullptr;          // Described name.
    QLabel* staWindSpeed = nullptr;          // Described name.
    QGroupBox* GroupBox2 = nullptr;          // Described name.
    QLabel* staMax = nullptr;                // Described name.
    QLabel* staAverage = nullptr;            // Described name.
    QLabel* staMin = nullptr;                // Described name.
    QPushButton* pshResetDisplays = nullptr; // Described name.
    QLabel* staMaxDT = nullptr;              // Described name.
    QLabel* staSinceDT = nullptr;            // Described name.
    QLabel* staMinDT = nullptr;              // Described name.
    QLabel* staAlarmMessage = nullptr;       // Described name.
    QCheckBox* chkLog = nullptr;             // Described name.
    QPushButton* pshClear = nullptr;         // Described name.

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
    StationHealthTracker* pHealth = nullptr;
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
