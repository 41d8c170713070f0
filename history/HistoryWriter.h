// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/HistoryRows.h"
#include "history/HistoryStore.h"
#include "output/StationMessage.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

// Writes the recorder's batches into the history file, on a thread of its own. One
// transaction per batch (the recorder sends one a second at most). When the file cannot be
// written (folder unwritable, disk full) it says so once, keeps a bounded backlog, retries
// every few seconds and says so again when writing works again. A damaged file is moved
// aside under a dated name and a new one started.
class HistoryWriter : public QObject {
    Q_OBJECT
public:
    // Bounds of the backlog kept while writing fails: the newest hour of seconds and the
    // newest day of minutes.
    static constexpr int MaxBacklogSeconds = 3600;
    static constexpr int MaxBacklogMinutes = 1440;
    // After a pause, the free room the file's volume must have before history is said to record
    // again: on a nearly full disk writes come and go, and the journal would say paused and
    // recording again every few seconds. Writes go on meanwhile; only the word waits.
    static constexpr qint64 DefaultResumeRoomBytes = 16 * 1024 * 1024;

    HistoryWriter(const QString& path, qint64 keepSecondsFor);
    ~HistoryWriter() override;

    // Run on the writer's thread (queued calls from the recorder).
    void Start();
    void Write(const HistoryBatch& batch);
    void Stop();
    // A reader found the file damaged: checks it (at most once a CheckSpacingMs) and, when
    // the check agrees, moves it aside and goes on in a new file with the rows not yet written.
    void CheckFile();
    static constexpr qint64 CheckSpacingMs = 60 * 1000;
    // The room asked for by a resume (tests set it beyond or within what the disk has).
    void SetResumeRoomBytes(qint64 bytes) { pResumeRoom = bytes; }

    // The dated name a damaged file is kept under, beside it.
    static QString AsideName(const QString& path, const QDateTime& when);

signals:
    // A sentence for the user, with its kind (trouble, or that it is over).
    void message(const QString& text, StationMessage::Kind kind);
    void paused(bool isPaused);

private:
    bool EnsureOpen();
    void Flush();
    void Pause(const QString& why);
    bool RoomToResume() const;
    void MoveAside(const QString& why);
    // The file is of a newer format: says so once and writes nothing for the rest of the run.
    void Refuse(const QString& why);

    QString pPath;
    qint64 pKeepFor;
    HistoryStore pStore;
    HistoryBatch pBacklog;
    std::unique_ptr<QTimer> pRetry;
    bool pIsPaused = false;   // writing failed; only the retry tries again
    bool pToldPaused = false; // the pause was said, and its end not yet
    qint64 pResumeRoom = DefaultResumeRoomBytes;
    bool pChecked = false;
    bool pRefused = false; // the file is newer than this program
    qint64 pLastPrune = 0;
    qint64 pLastCheck = 0; // ms since 1970 of the last CheckFile that ran
};
