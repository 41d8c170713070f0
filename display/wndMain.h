#pragma once
#include "instrument/Observer.h"
#include "prefs/PrefsHost.h"

#include <QDateTime>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>

class Compass;
class QAction;
class QCheckBox;
class QDateTime;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class WeatherData;
class WebPoster;
class WindDirectionSensor;
class WindSpeedSensor;

// The program's one working window. It connects to the interface board (with a one-second
// watchdog until the first accepted line), shows every accepted reading beside the compass
// dial, raises the speed alarm, writes the wind log, posts to the web and keeps a debug log in
// debug mode. It is the receiver's observer and the host of the preferences window.
//
// The handlers are split by concern: connection (wndMainConnection.cpp), the per-reading update
// (wndMainUpdate.cpp), layout, geometry and debug log (wndMainLayout.cpp), the wind log
// (wndMainLogging.cpp), web posting (wndMainPosting.cpp) and the menu commands
// (wndMainMenu.cpp).
class wndMain : public QMainWindow, public Observer, public PrefsHost {
    Q_OBJECT
public:
    // The window's size in normal mode, and the size limits of the debug layout. Sizes are
    // those of the content area below the menu bar.
    static constexpr int NormalWidth = 585;
    static constexpr int NormalHeight = 265;
    static constexpr int DebugHeight = 600;
    static constexpr int DebugMinHeight = 400;
    static constexpr int DebugMaxSize = 1600;
    // How often a lost board is looked for.
    static constexpr int ReconnectPollMs = 2000;

    explicit wndMain(QWidget* parent = nullptr);
    ~wndMain() override;

    // --- Connection and start (wndMainConnection.cpp)
    void Event_Open();
    void Init() override;
    void Timer2_Action();
    void Event_Close();
    // The board went away: show it, keep the statistics and look for it every two seconds.
    void Receiver_DeviceLost();
    // One look for the lost board; reconnects when its port is back.
    void Reconnect_Action();

    // --- Reading update (wndMainUpdate.cpp)
    void update() override;
    void pshResetDisplays_Action();

    // --- Layout, geometry and debug log (wndMainLayout.cpp)
    void Layout();
    void CreateControls();
    bool Event_CancelClose(bool appQuitting);
    void ShowLog();
    void logText(const QString& text);
    void pshClear_Action();
    // The caption label `staLabel` of index 0 ("Maximum:"), 1 ("Average:") or 2 ("Minimum:").
    QLabel* staLabel(int index) const;
    // The content area's size (the window without its menu bar), as stored and restored.
    int ContentWidth() const;
    int ContentHeight() const;
    void SetContentSize(int width, int height);

    // --- Wind log (wndMainLogging.cpp)
    void StartLogging();
    void StopLogging();
    // Appends `text` to the log file. Returns false when it could not be written, after the
    // user was told and logging was switched off.
    bool LogToFile(const QString& text);
    void Timer1_Action();
    void radOn_Action();
    void radOff_Action();
    bool staWindSpeed_MouseDown(int x, int y);

    // --- Web posting (wndMainPosting.cpp)
    void LogToInternet();
    void PostLiveDisplay();
    void TCPSocket1_Error(int code);
    // The last step of every update: counts readings towards the next live-display post.
    void CountLiveDisplay();

    // --- Menu commands (wndMainMenu.cpp)
    void AddMenuHandlers();
    void Event_EnableMenuItems();
    bool AppleAboutVentaro_Action();
    bool EditAlarmTest_Action();
    bool EditPreferences_Action();
    bool AppleCheckforUpdates_Action();
    bool HelpVentaroontheWeb_Action();
    bool HelpDocumentation_Action();
    // The menu or item of that name in the window's menu bar, or nullptr.
    QAction* MenuItem(const QString& name) const;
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

    // --- PrefsHost
    bool LoggingOn() const override;
    void SelectLoggingOff() override;
    void ShowMainWindow() override;
    void QuitApplication() override;

    // The display form of a date-time: the system's short date, ", " and its long time.
    static QString DisplayDateTime(const QDateTime& when);

    // The receiver of the board's lines; owned by this window, released with deleteLater so a
    // receiver is never deleted while one of its own calls is still running.
    QPointer<WeatherData> myWeatherData;
    // Watchdog ticks since the port was last opened (by Init, or on finding a lost board).
    qint32 ConnectCounter = 0;
    qint32 LiveDisplayCounter = 0;
    qint32 LiveDisplayInterval = 0;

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
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QCheckBox* chkLog = nullptr;
    QPushButton* pshClear = nullptr;
    WebPoster* TCPSocket1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Sensors are shared so that a handler keeps the one it started with even when a nested
    // event loop (a message box) lets another handler replace it.
    std::shared_ptr<WindSpeedSensor> myDisplaySpeedSensor;
    std::shared_ptr<WindSpeedSensor> myLogSpeedSensor;
    std::shared_ptr<WindDirectionSensor> myWindDirectionSensor;

private:
    // Replaces the receiver: the old one stops notifying and frees its port at once.
    void SetReceiver(WeatherData* receiver);
    void ReleaseReceiver();
    // Shows a date-time in one of the three date-time labels, fitted to its width.
    void ShowDateTime(QLabel* label, const QDateTime& when);
    // Places the debug controls for the current content size.
    void PlaceDebugControls();
    // Keeps a restored position on a screen, so a window stored on a monitor that has since
    // gone does not open out of reach.
    QPoint OnScreen(const QPoint& position) const;
    // Whether the lost board's port is back.
    bool PortPresent() const;
    // "Connecting", and the once-a-second watchdog from its first tick.
    void StartWatchdog();
    // The height of the menu bar when it lies inside the window.
    int MenuBarHeight() const;

    QWidget* pContent = nullptr;
    std::array<QLabel*, 3> pStaLabel{};
    QTimer* pReconnectTimer = nullptr;
    // The name of the port opened by the last Init, looked for after an unplug.
    QString pPortName;
    bool pClosed = false;
    // The log sensor's values as the current tick logged them, for that tick's summary post.
    QString pTickLogString;
    // The date-time each date-time label shows, so a reading that leaves it unchanged costs no
    // formatting.
    QHash<const QLabel*, QDateTime> pShownDateTimes;
};
