// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "instrument/Observer.h"
#include "output/StationConnection.h"
#include "output/StationMessage.h"
#include "output/StationOutput.h"
#include "output/StationReading.h"
#include "output/StationView.h"
#include "output/WindLog.h"
#include "station/StationAviation.h"
#include "wind/WindQuality.h"
#include "wind/WindStatistics.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class FollowLink;
class FollowedSeconds;
class QTimer;
class WeatherData;
namespace follow {
struct FollowedReading;
}
class WindDirectionSensor;
class WindSpeedSensor;

// The running station, shared by every front end: the receiver of the board's lines and the
// sensors built from the settings, the connection's life (watchdog, firmware test, time-out,
// loss and reconnection), the latched speed alarm and the live wind figures. Each accepted
// reading goes, in update(), to its outputs (the wind log, the history, MQTT, web posting and
// any added later), which keep their own state; a front end reaches an output through
// Output<T>(). It shows nothing itself: what the user must see or know leaves as
// signals, with the texts to show, and the front end presents them (message boxes and labels,
// or journal lines).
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
    // How long a live board may send nothing before the station says there is no data.
    static constexpr int SilentAfterMs = 10000;
    // The shortest rotor period the board plausibly reports ("QcShortestPeriod:"): below it a
    // step of one millisecond changes the speed by more than 10 %, and with the standard rotor
    // it is 112 m/s, as fast as the strongest gust ever measured at the surface.
    static constexpr double ShortestRotorPeriodMs = 10.0;

    explicit WindStation(QObject* parent = nullptr);
    ~WindStation() override;

    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    bool DebugMode() const { return pDebugMode; }
    // One watchdog tick (WindStationConnection.cpp): the firmware test from the sixth, the
    // time-out after the tenth.
    void Timer2_Action();
    // Called by the receiver for every accepted line (WindStationReading.cpp).
    void update() override;
    // The described members, read: the receiver (nullptr when none), the display speed and
    // direction sensors, the watchdog's ticks since the port was last opened (by Init, or on
    // finding a lost board) and the watchdog itself.
    WeatherData* myWeatherData() const;
    const std::shared_ptr<WindSpeedSensor>& myDisplaySpeedSensor() const {
        return pDisplaySpeedSensor;
    }
    const std::shared_ptr<WindDirectionSensor>& myWindDirectionSensor() const {
        return pWindDirectionSensor;
    }
    qint32 ConnectCounter() const { return pConnectCounter; }
    QTimer* Timer2() const { return pTimer2; }

    // --- The program's own.

    // Debug mode adds debugLine() signals: raw batches at each watchdog tick, log file texts.
    void SetDebugMode(bool on) { pDebugMode = on; }

    // --- Connection (WindStationConnection.cpp)
    // Builds the sensors from the settings and a receiver on port `portIndex` of the serial
    // port list (-1: none chosen), opens it and starts the watchdog.
    void Init(qint32 portIndex);
    // Once a second while live: no line for SilentAfterMs makes the state Silent ("no data");
    // the next accepted line makes it Live again.
    void Silence_Check();
    // Releases the receiver (closing its port) and stops the watchdog and the reconnection.
    void Close();
    Connection State() const override { return pState; }
    // The port opened by the last Init, looked for after an unplug.
    QString PortName() const { return pPortName; }

    // --- Following another station (WindStationFollow.cpp): its live stream instead of a
    // board. The readings go through the same road as a board's (read-outs, alarm, outputs);
    // the seconds and figures are the source's, and seconds the link missed are replayed by
    // the source when it comes back. The link is kept up by itself until Init or Close.
    void Follow(const QString& pageAddress);
    // The page address followed (empty for a board), the source's name once it spoke, and why
    // the link last went down.
    QString FollowAddress() const { return pFollowAddress; }
    QString FollowedName() const { return pFollowedName; }
    QString FollowProblem() const { return pFollowProblem; }
    QString ConnectionHeading() const override;

    // --- Readings (WindStationReading.cpp)
    // Resets the read-out's statistics and the alarm, and sends "F" to the board.
    void ResetDisplays();
    // Sends "A" to the board, as a latched alarm does.
    void AlarmTest();
    bool AlarmLatched() const override { return pAlarmLatched; }
    // The read-out's unit as written, its factor from metres per second, and the alarm speed
    // in that unit (0 when the setting is empty, 0 or negative: the alarm then latches at the
    // first speed above 0), for views that show stored history in the user's unit.
    QString Units() const override;
    double UnitsPerMps() const override;
    double AlarmSpeed() const override;
    QString FirmwareVersion() const override;
    QString RawMessage() const;
    qint32 BadMessageCount() const;
    // Every line the receiver refused, whatever the reason (the sum of RejectedLines()).
    quint64 RejectedLineCount() const;

    // --- Wind log and web posting (WindStationLogging.cpp): the wind log output keeps the
    // logging state, once, for every front end; front ends ask the station (never the outputs)
    // and show loggingChanged().
    // Starts a logging run (nothing when one is going), then web posting's live-display count
    // starts afresh with the interval as now set.
    void StartLogging();
    // Posts the summary of the interval so far, as a log line would write its values.
    void LogToInternet();
    // The wind log run (stop, tick, write, its file) and web posting's live post, as the front
    // ends drive them.
    WindLog& Log() const;
    WebPosting& Posting() const;

    // --- History (WindStationHistory.cpp)
    // Records every accepted reading (speed in m/s) into the history file in the data folder
    // from now on, on a thread of its own; what the user must know about it leaves as
    // outputMessage() from "history". A second program on the same profile finds the history
    // read-only.
    void StartHistory();
    void StopHistory();
    static QString DefaultHistoryPath(); // <data folder>/ventaro/history.sqlite

    // --- Outputs (WindStationOutputs.cpp): made at construction, each idle until
    // ApplyOutputSettings(); they hear of every reading and event in the order they were added.
    // The output of type T (WindLogOutput, MqttOutput, WebOutput, ...), or nullptr.
    template <typename T> T* Output() const;
    // The settings changed: every output starts, restarts or stops to match them.
    void ApplyOutputSettings();
    // An orderly stop of every output (the program quits), the last started first.
    void StopOutputs();

    // --- What outputs see (StationView)
    StationReading LastReading(bool* valid = nullptr) const override;
    QDateTime LastLineTime() const override { return pLastLineTime; }
    QDateTime StartedAt() const override { return pStartedAt; }
    quint64 AcceptedLines() const override { return pReadings; }
    QList<QPair<QString, quint64>> RejectedLines() const override;
    QList<OutputHealth> OutputsHealth() const override;
    void RequestReset(const QString& who) override;
    void AnnounceAlertRules(const QList<AnnouncedRule>& rules) override;
    QList<AnnouncedRule> AlertRules() const override { return pAlertRules; }
    bool AnnounceAlert(const AnnouncedAlert& alert, QString* words) override;
    void AnnounceWork(const WorkAnnouncement& work) override;
    WorkAnnouncement Work() const override { return pWork; }
    bool RequestJob(const JobRequest& request, QString* words) override;
    WindFigures Figures() const override;
    QString HistoryPath() const override;
    AviationReport Aviation() const override;

    // --- The watchdog, for tests and tools
    // Counts the watchdog as if `ticks` had passed since the port opened, so one tick can be
    // judged on its own (the firmware test from the sixth, the time-out after the tenth).
    void SetConnectCounter(qint32 ticks) { pConnectCounter = ticks; }

signals:
    // Something the user must know, with the exact text to show (a message box in the window).
    void messageForUser(const QString& text, WindStation::Severity severity);
    // The connection changed; `text` is what the reading label shows for it (empty: leave it).
    void connectionChanged(WindStation::Connection state, const QString& text);
    // A watchdog tick while connecting (the window grows its "Connecting" dots).
    void watchdogTicked();
    // An accepted line, processed.
    void readingTaken(const StationReading& reading);
    // A whole second with its final quality verdict, after the outputs had it
    // (StationOutput::TakeSecond).
    void secondJudged(const WindSecond& second);
    // The speed alarm latched or was reset.
    void alarmChanged(bool latched);
    // A line for the debug log (debug mode only).
    void debugLine(const QString& text);
    // Logging should start (AutoLogStart) or stop (the log file failed): the front end asks
    // for it with StartLogging()/Log().StopLogging() (the window by selecting its logging buttons).
    void loggingOnRequested();
    void loggingOffRequested();
    // A logging run started or stopped: what the front ends show as the logging state.
    void loggingChanged(bool on);
    // A line was appended to the wind log at a tick.
    void logLineWritten(const QString& line);
    // The board is not one of ours: the application should quit.
    void quitRequested();
    // A web post finished: 0 when it went through, else the network error's code.
    void postFinished(int errorCode);
    // A sentence from one of the outputs, with its kind (journal line, status line).
    // An output's health changed, with or without a sentence (a network switched on without
    // its station id says nothing by itself).
    void outputHealthChanged();
    void outputMessage(const StationMessage& message);
    // Someone other than the window asked for a reset (`who`: "web API", "Home Assistant").
    void resetRequested(const QString& who);
    // The go/no-go output announced its profiles' states, the job and the trends (Work()).
    void workChanged();

private:
    void AddOutputs();
    void AddOutput(std::unique_ptr<StationOutput> output);
    // The board went away: keeps the statistics and looks for it every two seconds.
    void Receiver_DeviceLost();
    // One look for the lost board; reconnects when its port is back.
    void Reconnect_Action();
    // Connects the wind log and web posting to each other and to the station's signals.
    void WireLogging();
    void SetReceiver(WeatherData* receiver);
    void ReleaseReceiver();
    void StartWatchdog();
    // Asks for logging when the settings say so (AutoLogStart).
    void AutoStartLogging();
    bool PortPresent() const;
    // Looks for the port named pPortName every ReconnectPollMs from now on, and starts logging
    // as set once it opens.
    void LookForPort();
    void SetState(Connection state, const QString& text);
    void SetAlarmLatched(bool latched);
    void Tell(const QString& text, Severity severity);
    void Debug(const QString& text);
    // The quality check (WindStationQuality.cpp): its thresholds from the settings; one
    // reading judged and counted in the live figures; what the check decided, kept for the
    // outputs and the journal and then handed over; the clock's tick for a silent board.
    void ApplyQualitySettings();
    void CheckQuality(StationReading& reading);
    void TakeQualityResults();
    void HandOverQuality();
    void TickQuality();
    // Judges and hands over the seconds still held back (the outputs are about to stop).
    void FlushQuality();
    // Following (WindStationFollow.cpp).
    void StopFollowing();
    void Follow_LinkUp();
    void Follow_LinkDown(const QString& reason);
    void Follow_Reading(const follow::FollowedReading& followed);
    void Follow_Replayed(const QVector<WindSecond>& seconds);
    void Follow_Judged(qint64 t, const wind::QcVerdict& verdict);
    void HandOverFollowed(const QVector<WindSecond>& seconds);
    // The source's figures where its stream carries them, this station's own for the rest.
    WindFigures FollowedFigures() const;

    // The receiver; released with deleteLater so it is never deleted inside one of its calls.
    QPointer<WeatherData> pWeatherData;
    // Sensors are shared so that a handler keeps the one it started with even when a nested
    // event loop lets another handler replace them.
    std::shared_ptr<WindSpeedSensor> pDisplaySpeedSensor;
    std::shared_ptr<WindDirectionSensor> pWindDirectionSensor;
    qint32 pConnectCounter = 0;
    QTimer* pTimer2 = nullptr; // the connection watchdog
    QTimer* pReconnectTimer = nullptr;
    QTimer* pSilenceTimer = nullptr;
    QString pPortName;
    Connection pState = Connection::Idle;
    bool pDebugMode = false;
    bool pAlarmLatched = false;
    QList<AnnouncedRule> pAlertRules; // as the alerts last announced them
    WorkAnnouncement pWork;           // as the go/no-go output last announced it
    bool pAutoLogPending = false;     // the port failed to open at Init; logging waits for it
    quint64 pReadings = 0;            // accepted lines taken since start
    std::vector<std::unique_ptr<StationOutput>> pOutputs;
    // The live wind figures, fed with every accepted reading (m/s).
    WindStatistics pStatistics;
    // The quality check of every reading and second, before any output sees them.
    wind::WindQuality pQuality;
    std::vector<WindSecond> pSecondsToHand;
    std::vector<wind::QcEpisode> pEpisodesToTell;
    // The aviation wind, fed with every judged second.
    StationAviation pAviation;
    QDateTime pStartedAt;
    QDateTime pLastLineTime;
    StationReading pLastReading;
    bool pHaveReading = false;
    // Following: the link, the seconds it brings, the source's figures as last sent.
    std::unique_ptr<FollowLink> pFollow;
    std::unique_ptr<FollowedSeconds> pFollowSeconds;
    std::optional<WindFigures> pFollowFigures;
    QString pFollowAddress;
    QString pFollowedName;
    QString pFollowProblem;
    qint64 pFollowOffsetMs = 0; // the source's clock less this one's, as its events tell
    qint64 pFollowedMs = 0;     // the newest followed reading's time (its event id)
};

template <typename T> T* WindStation::Output() const {
    for (const auto& output : pOutputs)
        if (auto* found = qobject_cast<T*>(output.get()))
            return found;
    return nullptr;
}
