// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/HistoryAggregator.h"
#include "output/StationMessage.h"

#include <QDateTime>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class HistoryWriter;

// The station's history: fed the station's closed seconds with their quality verdict (speeds in
// m/s, directions after calibration, inversion and adjustment), or readings where no station
// judges them (tools, tests), it hands the finished seconds and minutes to a writer thread once
// a second, so the caller never waits on the disk. Only one program records into a
// profile's history: a second one finds the lock taken, says so and stays read-only (nothing
// is written). The live figures are the station's (wind/WindStatistics), not the recorder's.
class HistoryRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 DefaultKeepSeconds = 7 * 24 * 3600;

    // `path` defaults to DefaultPath(). `now` gives the current time in ms since 1970 (the
    // wall clock by default); it decides when a silent second or minute is closed.
    explicit HistoryRecorder(const QString& path = QString(), QObject* parent = nullptr,
                             std::function<qint64()> now = {});
    ~HistoryRecorder() override;

    // Starts the writer (or finds the history read-only). Messages of the start come through
    // `message`, so connect first.
    void Start();
    // One closed second as the station judged it, in time order.
    void AddSecond(const WindSecond& second);
    // One reading, gathered into seconds that pass (no station judged it).
    void Add(const QDateTime& time, double speedMps, std::optional<int> directionDegrees);
    // Hands what is finished to the writer now (also done once a second by a timer).
    void FlushNow();

    bool ReadOnly() const { return pReadOnly; }
    bool Paused() const { return pIsPaused; }
    QString Path() const { return pFilePath; }
    qint64 KeepSecondsFor() const { return pKeepSeconds; }
    void SetKeepSecondsFor(qint64 seconds) { pKeepSeconds = seconds; }
    // The free room a resume after a pause asks for (HistoryWriter::DefaultResumeRoomBytes).
    void SetResumeRoomBytes(qint64 bytes);

    // $XDG_DATA_HOME/ventaro/history.sqlite
    static QString DefaultPath();

    // A reader (a chart, the web page) found the file at `path` damaged: the recorder writing
    // it, if any, checks it at once and moves it aside when the check agrees. Any thread.
    static void FileFoundDamaged(const QString& path);
    // Has the writer check the file now (see FileFoundDamaged).
    void CheckFile();

signals:
    // A sentence for the user (paused, resumed, damaged file kept aside, read-only), with its
    // kind: "History is recording again." is a recovery, the rest are trouble.
    void message(const QString& text, StationMessage::Kind kind);
    void pausedChanged(bool paused);
    // Rows reached the writer: a chart may look again.
    void flushed();

private:
    void Tick();
    // After a pause: takes the lock a folder that was unwritable at start kept from being made;
    // when another program holds it by now, stops writing and becomes read-only.
    void TakeLockAfterPause();
    void StopWriter();
    // While a writer runs, FileFoundDamaged finds this recorder by its file.
    void Register(bool recording);

    QString pFilePath;
    std::function<qint64()> pClock;
    qint64 pKeepSeconds = DefaultKeepSeconds;
    qint64 pResumeRoom = 16 * 1024 * 1024; // as HistoryWriter::DefaultResumeRoomBytes
    HistoryAggregator pAggregator;
    std::unique_ptr<QLockFile> pLock;
    QThread pThread;
    QPointer<HistoryWriter> pWriter;
    QTimer pTick;
    bool pReadOnly = false;
    bool pIsPaused = false;
};
