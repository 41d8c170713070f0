#pragma once
#include "instrument/Observer.h"
#include "output/StationConnection.h"
#include "output/StationMessage.h"
#include "output/StationReading.h"
#include "output/StationView.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class HistoryRecorder;
class MqttPublisher;
class QTimer;
class StationOutput;
class WeatherData;
class WebPoster;
class WindDirectionSensor;
class WindSpeedSensor;

// The running station, shared by every front end: the receiver of the board's lines and the
// three sensors built from the settings, the connection's life (watchdog, firmware test,
// time-out, loss and reconnection), the latched speed alarm, the wind log and the web posting.
// It shows nothing itself: what the user must see or know leaves as signals, with the texts to
// show, and the front end presents them (message boxes and labels, or journal lines).
//
// Signals are delivered directly and in order; a handler may run an event loop (a modal message
// box), and the station holds what it works on across such a handler.
class WindStation : public QObject, public Observer, public StationView {
    Q_OBJECT
public:
    using Connection = StationState::Connection;
    enum class Severity { Info, Warning, Error };
    Q_ENUM(Severity)

    // How often a lost board is looked for.
    static constexpr int ReconnectPollMs = 2000;

    explicit WindStation(QObject* parent = nullptr);
    ~WindStation() override;

    // Debug mode adds debugLine() signals: raw batches at each watchdog tick, log file texts.
    void SetDebugMode(bool on) { pDebugMode = on; }
    bool DebugMode() const { return pDebugMode; } // Described name.

    // --- Connection (WindStationConnection.cpp)
    // Builds the sensors from the settings and a receiver on port `portIndex` of the serial
    // port list (-1: none chosen), opens it and starts the watchdog.
    void Init(qint32 portIndex);
    // One watchdog tick: the firmware test from the sixth, the time-out after the tenth.
    void Timer2_Action(); // Described name.
    // The board went away: keeps the statistics and looks for it every two seconds.
    void Receiver_DeviceLost();
    // One look for the lost board; reconnects when its port is back.
    void Reconnect_Action();
    // Releases the receiver (closing its port) and stops the watchdog and the reconnection.
    void Close();
    Connection State() const override { return pState; }
    // The port opened by the last Init, looked for after an unplug.
    QString PortName() const { return pPortName; }

    // --- Readings (WindStationReading.cpp)
    // Called by the receiver for every accepted line.
    void update() override; // Described name.
    // Resets the read-out's statistics and the alarm, and sends "F" to the board.
    void ResetDisplays();
    // Sends "A" to the board, as a latched alarm does.
    void AlarmTest();
    bool AlarmLatched() const override { return pAlarmLatched; }
    // The read-out's unit as written, its factor from metres per second, and the alarm speed
    // in that unit (0: no alarm), for views that show stored history in the user's unit.
    QString Units() const override;
    double UnitsPerMps() const override;
    double AlarmSpeed() const override;
    QString FirmwareVersion() const override;
    QString RawMessage() const;
    qint32 BadMessageCount() const;

    // --- Wind log (WindStationLogging.cpp)
    void StartLogging(); // Described name.
    void StopLogging();  // Described name.
    // Appends `text` to the log file. Returns false when it could not be written, after the
    // user was told and logging off was asked for.
    bool LogToFile(const QString& text); // Described name.
    // One log tick: the interval's line, its summary post, and a new interval.
    void Timer1_Action(); // Described name.
    bool LogTicking() const;
    QString LogPath() const;

    // --- History (WindStationHistory.cpp)
    // Records every accepted reading (speed in m/s) into the history file in the data folder
    // from now on, on a thread of its own; what the user must know about it leaves as
    // historyMessage(). A second program on the same profile finds the history read-only.
    void StartHistory();
    void StopHistory();
    HistoryRecorder* History() const override { return myHistory.get(); }
    static QString HistoryPath(); // <data folder>/ventaro/history.sqlite

    // --- Web posting (WindStationPosting.cpp)
    void LogToInternet();   // Described name.
    void PostLiveDisplay(); // Described name.
    // The last step of every reading: counts readings towards the next live-display post.
    void CountLiveDisplay();

    // --- Home automation (WindStationMqtt.cpp)
    // Reads the MQTT settings and starts, restarts or stops publishing to match them; settings
    // that did not change leave a running connection alone. A disabled or incomplete setting
    // stops it ("offline" is published at an orderly stop).
    void StartMqtt();
    void StopMqtt();
    // The running publisher, or nullptr: for its connection state.
    MqttPublisher* Mqtt() const { return pMqtt.get(); }
    // The station's connection in the words the state topic carries.
    static QString ConnectionWords(Connection state);

    // --- Outputs (WindStationOutputs.cpp)
    // The outputs that hear of every reading and event, in the order they were added.
    void AddOutput(std::unique_ptr<StationOutput> output);
    // Adds the outputs every station has (at construction; each stays idle until
    // ApplyOutputSettings()).
    // The settings changed: every output starts, restarts or stops to match them.
    void ApplyOutputSettings();
    // An orderly stop of every output (the program quits).
    void StopOutputs();
    const std::vector<std::unique_ptr<StationOutput>>& Outputs() const { return pOutputs; }

    // --- What outputs see (StationView)
    StationReading LastReading(bool* valid = nullptr) const override;
    QDateTime LastLineTime() const override { return pLastLineTime; }
    QDateTime StartedAt() const override { return pStartedAt; }
    quint64 AcceptedLines() const override { return pReadings; }
    QList<QPair<QString, quint64>> RejectedLines() const override;
    QList<OutputHealth> OutputsHealth() const override;
    void RequestReset(const QString& who) override;

    // The receiver; released with deleteLater so it is never deleted inside one of its calls.
    QPointer<WeatherData> myWeatherData; // Described name.
    // Sensors are shared so that a handler keeps the one it started with even when a nested
    // event loop lets another handler replace them.
    std::shared_ptr<WindSpeedSensor> myDisplaySpeedSensor;      // Described name.
    std::shared_ptr<WindSpeedSensor> myLogSpeedSensor;          // Described name.
    std::shared_ptr<WindDirectionSensor> myWindDirectionSensor; // Described name.
    // Watchdog ticks since the port was last opened (by Init, or on finding a lost board).
    qint32 ConnectCounter = 0;       // Described name.
    qint32 LiveDisplayCounter = 0;   // Described name.
    qint32 LiveDisplayInterval = 0;  // Described name.
    QTimer* Timer1 = nullptr;        // Described name. The log tick
    QTimer* Timer2 = nullptr;        // Described name. The connection watchdog
    WebPoster* TCPSocket1 = nullptr; // Described name.

Q_SIGNALS:
    // Something the user must know, with the exact text to show (a message box in the window).
    void messageForUser(const QString& text, WindStation::Severity severity);
    // The connection changed; `text` is what the reading label shows for it (empty: leave it).
    void connectionChanged(WindStation::Connection state, const QString& text);
    // A watchdog tick while connecting (the window grows its "Connecting" dots).
    void watchdogTicked();
    // An accepted line, processed.
    void readingTaken(const StationReading& reading);
    // The speed alarm latched or was reset.
    void alarmChanged(bool latched);
    // A line for the debug log (debug mode only).
    void debugLine(const QString& text);
    // Logging should start (AutoLogStart) or stop (the log file failed); the front end keeps the
    // logging state and calls StartLogging()/StopLogging().
    void loggingOnRequested();
    void loggingOffRequested();
    // A line was appended to the wind log at a tick.
    void logLineWritten(const QString& line);
    // The board is not one of ours: the application should quit.
    void quitRequested();
    // A sentence about the history (paused, resumed, damaged file kept aside, read-only).
    void historyMessage(const QString& text);
    // A web post finished: 0 when it went through, else the network error's code.
    void postFinished(int errorCode);
    // A sentence from one of the outputs, with its kind (journal line, status line).
    void outputMessage(const StationMessage& message);
    // Someone other than the window asked for a reset (`who`: "web API", "Home Assistant").
    void resetRequested(const QString& who);

private:
    void AddOutputs();
    void SetReceiver(WeatherData* receiver);
    void ReleaseReceiver();
    void StartWatchdog();
    // Starts logging when the settings say so (AutoLogStart), with a fresh live-display count.
    void AutoStartLogging();
    bool PortPresent() const;
    void SetState(Connection state, const QString& text);
    void SetAlarmLatched(bool latched);
    void Tell(const QString& text, Severity severity);
    void Debug(const QString& text);

    std::unique_ptr<HistoryRecorder> myHistory;
    QTimer* pReconnectTimer = nullptr;
    QString pPortName;
    Connection pState = Connection::Idle;
    bool pDebugMode = false;
    bool pAlarmLatched = false;
    bool pAutoLogPending = false; // the port failed to open at Init; logging waits for it
    quint64 pReadings = 0;        // accepted lines taken since start
    // Publishing to MQTT, while it is enabled; it pulls the last reading when a publish is due.
    std::unique_ptr<MqttPublisher> pMqtt;
    QString pMqttKey; // the settings it runs with, to tell a change
    std::vector<std::unique_ptr<StationOutput>> pOutputs;
    QDateTime pStartedAt;
    QDateTime pLastLineTime;
    StationReading pLastReading;
    bool pHaveReading = false;
    // The log sensor's values as the current tick logged them, for that tick's summary post.
    QString pTickLogString;
};
