// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "station/WindStation.h"

#include <QObject>
#include <QString>

class JournalSink;
class QTimer;
class ServicePrefs;

// The running service: the station core on the saved port, everything it reports turned into
// journal lines. Where the window would wait for its user, the service looks again by itself:
// for a board that is not there (every two seconds; the station does the same for a port that
// would not open), and for a board that was refused (wrong firmware, a board of another kind:
// every thirty seconds), and for a log file that could not be written (every thirty seconds). It
// never exits on its own and never spins. Start once; Stop (any number of
// times) ends the session in order: the port closed, the log's stop banner written.
class Service : public QObject {
    Q_OBJECT
public:
    static constexpr int LookForBoardMs = 2000;
    static constexpr int RetryRefusedBoardMs = 30000;
    // How often a log file that could not be written is tried again.
    static constexpr int RetryLogMs = 30000;

    Service(const JournalSink& journal, const ServicePrefs& prefs, QObject* parent = nullptr);
    ~Service() override;

    void Start();
    void Stop();

    WindStation& Station() { return *pStation; }

private:
    // An output's sentence as the journal says it (with what to look at in the file).
    QString JournalText(const StationMessage& message) const;
    // Opens the saved port through the station when it is there; otherwise says so once and
    // looks again every two seconds.
    void LookForBoard();
    // The saved port's place in the port list, -1 when it is not there now.
    qint32 PortIndex() const;
    void RetryLater();
    // The journal's words for the link to a followed station.
    void FollowLinkChanged(WindStation::Connection state);
    static QString FollowLinkAddress(const QString& pageAddress);

    void Station_Message(const QString& text, WindStation::Severity severity);
    void Station_ConnectionChanged(WindStation::Connection state, const QString& text);
    void Station_LoggingOn();
    void Station_LoggingOff();
    void Station_LogLine(const QString& line);
    void Station_Reading(const StationReading& reading);
    void Station_WrongBoard();

    const JournalSink& pJournal;
    const ServicePrefs& pPrefs;
    WindStation* pStation;
    QTimer* pLookTimer;
    QTimer* pRetryTimer;
    bool pRunning = false;
    bool pPageNoted = false; // the note for a window on this computer (and the page's address)
    // Said once per wait, not at every look.
    bool pToldWaiting = false;
    // The last error told while a refused board is retried: the same text again is news no
    // more and goes out as information.
    QString pLastRefusal;
    bool pRetrying = false;
    // While a refused board is retried, logging starts only once readings arrive, so each
    // retry does not add a start block to the log.
    bool pLogDeferred = false;
    // Readings since the last log line, for its summary.
    quint64 pReadingsSinceTick = 0;
    // The alarm latches before its reading is handed out: told with that reading's speed.
    bool pAlarmToTell = false;
};
