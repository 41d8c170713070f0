// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

HistoryWriter::HistoryWriter(const QString& path, qint64 keepSecondsFor)
    : path(path), keepFor(keepSecondsFor) {}

HistoryWriter::~HistoryWriter() = default;

QString HistoryWriter::AsideName(const QString& path, const QDateTime& when) {
    const QFileInfo info(path);
    return info.absoluteDir().filePath(QStringLiteral("%1-damaged-%2.%3")
                                           .arg(info.completeBaseName(),
                                                when.toString(QStringLiteral("yyyyMMdd-HHmmss")),
                                                info.suffix()));
}

void HistoryWriter::Start() {
    retry = std::make_unique<QTimer>();
    retry->setInterval(5000);
    connect(retry.get(), &QTimer::timeout, this, &HistoryWriter::Flush);
    EnsureOpen();
}

void HistoryWriter::Stop() {
    Flush();
    if (retry)
        retry->stop();
    store.Close();
}

bool HistoryWriter::EnsureOpen() {
    if (store.IsOpen())
        return true;
    // The thorough check once a run; after a pause only the open and set-up.
    HistoryStore::Result r = store.Open(path, true, !checked);
    if (r.status == HistoryStore::Status::Damaged) {
        MoveAside(r.detail);
        r = store.Open(path, true, false);
    }
    if (!r.Ok()) {
        Pause(r.detail);
        return false;
    }
    if (!checked) {
        // Once a run, before its first batch: minutes that the last run left short (it was
        // killed before they closed) are rebuilt from their seconds. Later in the run the
        // open minute's seconds are this run's own and must not be counted twice. A failure
        // here costs nothing that was there before.
        store.RepairFromSeconds();
    }
    checked = true;
    return true;
}

void HistoryWriter::CheckFile() {
    // Paused, the file is not open; the retry opens it and finds damage as it writes.
    if (!store.IsOpen())
        return;
    // Every reader of a damaged file reports it: one check answers them all for a while.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (lastCheck != 0 && now - lastCheck < CheckSpacingMs)
        return;
    lastCheck = now;
    const HistoryStore::Result r = store.QuickCheck();
    if (r.status != HistoryStore::Status::Damaged)
        return;
    MoveAside(r.detail);
    Flush();
}

void HistoryWriter::MoveAside(const QString& why) {
    store.Abandon();
    const QString aside = AsideName(path, QDateTime::currentDateTime());
    const bool moved = QFile::rename(path, aside);
    // The journal files belong to the damaged file: keep them beside it, never replay them
    // into the new one.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString extra = path + QLatin1String(suffix);
        if (QFile::exists(extra) && !QFile::rename(extra, aside + QLatin1String(suffix)))
            QFile::remove(extra);
    }
    if (moved) {
        emit message(tr("The history file %1 could not be read (%2). It was kept as %3 and a "
                        "new history was started.")
                         .arg(path, why, aside),
                     StationMessage::Kind::Warning);
    } else {
        emit message(tr("The history file %1 could not be read (%2) and could not be moved "
                        "aside; history is paused.")
                         .arg(path, why),
                     StationMessage::Kind::Error);
    }
}

void HistoryWriter::Write(const HistoryBatch& batch) {
    backlog.seconds += batch.seconds;
    backlog.minutes += batch.minutes;
    if (backlog.seconds.size() > MaxBacklogSeconds)
        backlog.seconds.remove(0, backlog.seconds.size() - MaxBacklogSeconds);
    if (backlog.minutes.size() > MaxBacklogMinutes)
        backlog.minutes.remove(0, backlog.minutes.size() - MaxBacklogMinutes);
    if (!isPaused)
        Flush();
}

void HistoryWriter::Flush() {
    if (!EnsureOpen())
        return;
    HistoryStore::Result r = store.Write(backlog);
    if (r.status == HistoryStore::Status::Damaged) {
        MoveAside(r.detail);
        if (!EnsureOpen())
            return;
        r = store.Write(backlog);
    }
    if (r.status == HistoryStore::Status::Busy)
        return; // someone else's lock for a moment: the next batch tries again
    if (!r.Ok()) {
        // Reopen on the next try: after an I/O error the connection's state is not trusted.
        store.Close();
        Pause(r.detail);
        return;
    }
    // Seconds are kept for a span back from the newest one written, not from the wall clock,
    // so a clock set wrong never empties the table.
    qint64 newest = 0;
    for (const WindSecond& sec : backlog.seconds)
        newest = std::max(newest, sec.t);
    backlog = HistoryBatch{};
    if (isPaused) {
        isPaused = false;
        retry->stop();
    }
    // Said once, when there is room to go on with: until then writes go on unannounced, and a
    // failure in between is no news.
    if (toldPaused && RoomToResume()) {
        toldPaused = false;
        emit message(tr("History is recording again."), StationMessage::Kind::Recovery);
        emit paused(false);
    }
    if (keepFor > 0 && newest > 0 && newest - lastPrune >= 3600) {
        lastPrune = newest;
        // Pruning reads pages written long ago: damage found there is acted on at once.
        const HistoryStore::Result pruned = store.PruneSecondsBefore(newest - keepFor);
        if (pruned.status == HistoryStore::Status::Damaged) {
            MoveAside(pruned.detail);
            EnsureOpen();
        }
    }
}

bool HistoryWriter::RoomToResume() const {
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    return !volume.isValid() || volume.bytesAvailable() < 0 ||
           volume.bytesAvailable() >= resumeRoom;
}

void HistoryWriter::Pause(const QString& why) {
    if (isPaused)
        return;
    isPaused = true;
    if (retry)
        retry->start();
    if (toldPaused)
        return;
    toldPaused = true;
    emit message(tr("History is paused: %1 (%2). Readings, the log and posting go on; history "
                    "resumes by itself when it can write again.")
                     .arg(QFileInfo(path).absolutePath(), why),
                 StationMessage::Kind::Warning);
    emit paused(true);
}
