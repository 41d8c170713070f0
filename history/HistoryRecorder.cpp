// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryRecorder.h"

#include "history/HistoryWriter.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>

namespace {

// The recorders writing a file, by its absolute path, for readers on any thread.
QMutex recordingMutex;
QHash<QString, HistoryRecorder*>& Recording() {
    static QHash<QString, HistoryRecorder*> recording;
    return recording;
}

QString FileKey(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

QString HistoryRecorder::DefaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("ventaro/history.sqlite"));
}

HistoryRecorder::HistoryRecorder(const QString& path, QObject* parent, std::function<qint64()> now)
    : QObject(parent), filePath(path.isEmpty() ? DefaultPath() : path), clock(std::move(now)) {
    if (!clock)
        clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    tick.setInterval(1000);
    connect(&tick, &QTimer::timeout, this, &HistoryRecorder::Tick);
}

void HistoryRecorder::FileFoundDamaged(const QString& path) {
    const QMutexLocker locked(&recordingMutex);
    // Queued to the recorder's thread; a recorder is removed under the same lock before it
    // goes, and a call still queued for it then goes with it.
    if (HistoryRecorder* recorder = Recording().value(FileKey(path)))
        QMetaObject::invokeMethod(recorder, &HistoryRecorder::CheckFile, Qt::QueuedConnection);
}

void HistoryRecorder::Register(bool recording) {
    const QMutexLocker locked(&recordingMutex);
    const QString key = FileKey(filePath);
    if (recording)
        Recording().insert(key, this);
    else if (Recording().value(key) == this)
        Recording().remove(key);
}

void HistoryRecorder::CheckFile() {
    if (HistoryWriter* w = writer)
        QMetaObject::invokeMethod(w, [w] { w->CheckFile(); });
}

HistoryRecorder::~HistoryRecorder() {
    Register(false);
    tick.stop();
    if (writer) {
        // The open second and minute are what the run ended with: keep them.
        aggregator.CloseBefore(clock() + 61000);
        const HistoryBatch last = aggregator.Take();
        HistoryWriter* w = writer;
        // Waits for the writer to take them, so nothing is left in its queue when it stops.
        QMetaObject::invokeMethod(
            w,
            [w, last] {
                w->Write(last);
                w->Stop();
                delete w;
            },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
}

void HistoryRecorder::Start() {
    if (writer || readOnly)
        return;
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    lock = std::make_unique<QLockFile>(filePath + QStringLiteral(".lock"));
    // A lock whose process is gone is stale at once; a live holder's lock never goes stale
    // by age (0 turns the age rule off).
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0) && lock->error() == QLockFile::LockFailedError) {
        readOnly = true;
        qint64 pid = 0;
        QString host;
        QString app;
        lock->getLockInfo(&pid, &host, &app);
        emit message(tr("Another Ventaro (process %1) is recording the history of this profile; "
                        "this one shows the history read-only.")
                         .arg(pid),
                     StationMessage::Kind::Warning);
        tick.start();
        return;
    }
    // Unwritable folder: the lock cannot be made either; the writer says so and retries.
    auto* w = new HistoryWriter(filePath, keepSeconds);
    w->SetResumeRoomBytes(resumeRoom);
    w->moveToThread(&thread);
    writer = w;
    connect(w, &HistoryWriter::message, this, &HistoryRecorder::message);
    connect(w, &HistoryWriter::paused, this, [this](bool p) {
        isPaused = p;
        emit pausedChanged(p);
        // A folder that was unwritable at start let no lock be made: it is taken now that
        // writing works, so a second program finds the history read-only from here on.
        if (!p)
            TakeLockAfterPause();
    });
    thread.setObjectName(QStringLiteral("history writer"));
    thread.start(QThread::LowPriority);
    QMetaObject::invokeMethod(w, [w] { w->Start(); });
    Register(true);
    tick.start();
}

void HistoryRecorder::TakeLockAfterPause() {
    if (!lock || lock->isLocked() || lock->tryLock(0) ||
        lock->error() != QLockFile::LockFailedError)
        return;
    // Another program took the history while this one could not write: it records, this one
    // stops writing and shows the history read-only.
    qint64 pid = 0;
    QString host;
    QString app;
    lock->getLockInfo(&pid, &host, &app);
    StopWriter();
    readOnly = true;
    emit message(tr("Another Ventaro (process %1) is recording the history of this profile; "
                    "this one shows the history read-only.")
                     .arg(pid),
                 StationMessage::Kind::Warning);
}

void HistoryRecorder::StopWriter() {
    HistoryWriter* w = writer;
    if (!w)
        return;
    Register(false);
    writer = nullptr;
    QMetaObject::invokeMethod(
        w,
        [w] {
            w->Stop();
            delete w;
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

void HistoryRecorder::SetResumeRoomBytes(qint64 bytes) {
    resumeRoom = bytes;
    if (HistoryWriter* w = writer)
        QMetaObject::invokeMethod(w, [w, bytes] { w->SetResumeRoomBytes(bytes); });
}

void HistoryRecorder::Add(const QDateTime& time, double speedMps,
                          std::optional<int> directionDegrees) {
    if (writer)
        aggregator.Add(time.toMSecsSinceEpoch(), speedMps, directionDegrees);
}

void HistoryRecorder::Tick() {
    FlushNow();
}

void HistoryRecorder::FlushNow() {
    if (!writer)
        return;
    aggregator.CloseBefore(clock());
    const HistoryBatch batch = aggregator.Take();
    if (batch.Empty())
        return;
    HistoryWriter* w = writer;
    QMetaObject::invokeMethod(w, [this, w, batch] {
        w->Write(batch);
        QMetaObject::invokeMethod(this, &HistoryRecorder::flushed, Qt::QueuedConnection);
    });
}
