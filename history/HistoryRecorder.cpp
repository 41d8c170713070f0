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
    : QObject(parent), pFilePath(path.isEmpty() ? DefaultPath() : path), pClock(std::move(now)) {
    if (!pClock)
        pClock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    pTick.setInterval(1000);
    connect(&pTick, &QTimer::timeout, this, &HistoryRecorder::Tick);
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
    const QString key = FileKey(pFilePath);
    if (recording)
        Recording().insert(key, this);
    else if (Recording().value(key) == this)
        Recording().remove(key);
}

void HistoryRecorder::CheckFile() {
    if (HistoryWriter* w = pWriter)
        QMetaObject::invokeMethod(w, [w] { w->CheckFile(); });
}

HistoryRecorder::~HistoryRecorder() {
    Register(false);
    pTick.stop();
    if (pWriter) {
        // The open second and minute are what the run ended with: keep them.
        pAggregator.CloseBefore(pClock() + 61000 + HistoryAggregator::HandOverDelayMs);
        const HistoryBatch last = pAggregator.Take();
        HistoryWriter* w = pWriter;
        // Waits for the writer to take them, so nothing is left in its queue when it stops.
        QMetaObject::invokeMethod(
            w,
            [w, last] {
                w->Write(last);
                w->Stop();
                delete w;
            },
            Qt::BlockingQueuedConnection);
        pThread.quit();
        pThread.wait();
    }
}

void HistoryRecorder::Start() {
    if (pWriter || pReadOnly)
        return;
    QDir().mkpath(QFileInfo(pFilePath).absolutePath());
    pLock = std::make_unique<QLockFile>(pFilePath + QStringLiteral(".lock"));
    // A lock whose process is gone is stale at once; a live holder's lock never goes stale
    // by age (0 turns the age rule off).
    pLock->setStaleLockTime(0);
    if (!pLock->tryLock(0) && pLock->error() == QLockFile::LockFailedError) {
        pReadOnly = true;
        qint64 pid = 0;
        QString host;
        QString app;
        pLock->getLockInfo(&pid, &host, &app);
        emit message(tr("Another Ventaro (process %1) is recording the history of this profile; "
                        "this one shows the history read-only.")
                         .arg(pid),
                     StationMessage::Kind::Warning);
        pTick.start();
        return;
    }
    // Unwritable folder: the lock cannot be made either; the writer says so and retries.
    auto* w = new HistoryWriter(pFilePath, pKeepSeconds);
    w->SetResumeRoomBytes(pResumeRoom);
    w->moveToThread(&pThread);
    pWriter = w;
    connect(w, &HistoryWriter::message, this, &HistoryRecorder::message);
    connect(w, &HistoryWriter::paused, this, [this](bool p) {
        pIsPaused = p;
        emit pausedChanged(p);
        // A folder that was unwritable at start let no lock be made: it is taken now that
        // writing works, so a second program finds the history read-only from here on.
        if (!p)
            TakeLockAfterPause();
    });
    pThread.setObjectName(QStringLiteral("history writer"));
    pThread.start(QThread::LowPriority);
    QMetaObject::invokeMethod(w, [w] { w->Start(); });
    Register(true);
    pTick.start();
}

void HistoryRecorder::TakeLockAfterPause() {
    if (!pLock || pLock->isLocked() || pLock->tryLock(0) ||
        pLock->error() != QLockFile::LockFailedError)
        return;
    // Another program took the history while this one could not write: it records, this one
    // stops writing and shows the history read-only.
    qint64 pid = 0;
    QString host;
    QString app;
    pLock->getLockInfo(&pid, &host, &app);
    StopWriter();
    pReadOnly = true;
    emit message(tr("Another Ventaro (process %1) is recording the history of this profile; "
                    "this one shows the history read-only.")
                     .arg(pid),
                 StationMessage::Kind::Warning);
}

void HistoryRecorder::StopWriter() {
    HistoryWriter* w = pWriter;
    if (!w)
        return;
    Register(false);
    pWriter = nullptr;
    QMetaObject::invokeMethod(
        w,
        [w] {
            w->Stop();
            delete w;
        },
        Qt::BlockingQueuedConnection);
    pThread.quit();
    pThread.wait();
}

void HistoryRecorder::SetResumeRoomBytes(qint64 bytes) {
    pResumeRoom = bytes;
    if (HistoryWriter* w = pWriter)
        QMetaObject::invokeMethod(w, [w, bytes] { w->SetResumeRoomBytes(bytes); });
}

void HistoryRecorder::Add(const QDateTime& time, double speedMps,
                          std::optional<int> directionDegrees) {
    if (pWriter)
        pAggregator.Add(time.toMSecsSinceEpoch(), speedMps, directionDegrees);
}

void HistoryRecorder::AddSecond(const WindSecond& second) {
    if (pWriter)
        pAggregator.AddSecond(second);
}

void HistoryRecorder::Tick() {
    FlushNow();
}

void HistoryRecorder::FlushNow() {
    if (!pWriter)
        return;
    pAggregator.CloseBefore(pClock());
    const HistoryBatch batch = pAggregator.Take();
    if (batch.Empty())
        return;
    HistoryWriter* w = pWriter;
    QMetaObject::invokeMethod(w, [this, w, batch] {
        w->Write(batch);
        QMetaObject::invokeMethod(this, &HistoryRecorder::flushed, Qt::QueuedConnection);
    });
}
