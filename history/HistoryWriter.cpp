// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

HistoryWriter::HistoryWriter(const QString& path, qint64 keepSecondsFor)
    : pPath(path), pKeepFor(keepSecondsFor) {}

HistoryWriter::~HistoryWriter() = default;

QString HistoryWriter::AsideName(const QString& path, const QDateTime& when) {
    const QFileInfo info(path);
    return info.absoluteDir().filePath(QStringLiteral("%1-damaged-%2.%3")
                                           .arg(info.completeBaseName(),
                                                when.toString(QStringLiteral("yyyyMMdd-HHmmss")),
                                                info.suffix()));
}

void HistoryWriter::Start() {
    pRetry = std::make_unique<QTimer>();
    pRetry->setInterval(5000);
    connect(pRetry.get(), &QTimer::timeout, this, &HistoryWriter::Flush);
    EnsureOpen();
}

void HistoryWriter::Stop() {
    Flush();
    if (pRetry)
        pRetry->stop();
    pStore.Close();
}

bool HistoryWriter::EnsureOpen() {
    if (pStore.IsOpen())
        return true;
    // The thorough check once a run; after a pause only the open and set-up.
    HistoryStore::Result r = pStore.Open(pPath, true, !pChecked);
    if (r.status == HistoryStore::Status::TooNew) {
        Refuse(r.detail);
        return false;
    }
    if (r.status == HistoryStore::Status::Damaged) {
        MoveAside(r.detail);
        r = pStore.Open(pPath, true, false);
    }
    if (!r.Ok()) {
        Pause(r.detail);
        return false;
    }
    if (!pChecked) {
        // Once a run, before its first batch: minutes that the last run left short (it was
        // killed before they closed) are rebuilt from their seconds. Later in the run the
        // open minute's seconds are this run's own and must not be counted twice. A failure
        // here costs nothing that was there before.
        pStore.RepairFromSeconds();
    }
    pChecked = true;
    return true;
}

void HistoryWriter::CheckFile() {
    // Paused, the file is not open; the retry opens it and finds damage as it writes.
    if (!pStore.IsOpen())
        return;
    // Every reader of a damaged file reports it: one check answers them all for a while.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (pLastCheck != 0 && now - pLastCheck < CheckSpacingMs)
        return;
    pLastCheck = now;
    const HistoryStore::Result r = pStore.QuickCheck();
    if (r.status != HistoryStore::Status::Damaged)
        return;
    MoveAside(r.detail);
    Flush();
}

void HistoryWriter::MoveAside(const QString& why) {
    pStore.Abandon();
    const QString aside = AsideName(pPath, QDateTime::currentDateTime());
    const bool moved = QFile::rename(pPath, aside);
    // The journal files belong to the damaged file: keep them beside it, never replay them
    // into the new one.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString extra = pPath + QLatin1String(suffix);
        if (QFile::exists(extra) && !QFile::rename(extra, aside + QLatin1String(suffix)))
            QFile::remove(extra);
    }
    if (moved) {
        emit message(tr("The history file %1 could not be read (%2). It was kept as %3 and a "
                        "new history was started.")
                         .arg(pPath, why, aside),
                     StationMessage::Kind::Warning);
    } else {
        emit message(tr("The history file %1 could not be read (%2) and could not be moved "
                        "aside; history is paused.")
                         .arg(pPath, why),
                     StationMessage::Kind::Error);
    }
}

void HistoryWriter::Write(const HistoryBatch& batch) {
    pBacklog.seconds += batch.seconds;
    pBacklog.minutes += batch.minutes;
    if (pBacklog.seconds.size() > MaxBacklogSeconds)
        pBacklog.seconds.remove(0, pBacklog.seconds.size() - MaxBacklogSeconds);
    if (pBacklog.minutes.size() > MaxBacklogMinutes)
        pBacklog.minutes.remove(0, pBacklog.minutes.size() - MaxBacklogMinutes);
    if (!pIsPaused)
        Flush();
}

void HistoryWriter::Flush() {
    if (!EnsureOpen())
        return;
    HistoryStore::Result r = pStore.Write(pBacklog);
    if (r.status == HistoryStore::Status::Damaged) {
        MoveAside(r.detail);
        if (!EnsureOpen())
            return;
        r = pStore.Write(pBacklog);
    }
    if (r.status == HistoryStore::Status::Busy)
        return; // someone else's lock for a moment: the next batch tries again
    if (!r.Ok()) {
        // Reopen on the next try: after an I/O error the connection's state is not trusted.
        pStore.Close();
        Pause(r.detail);
        return;
    }
    // Seconds are kept for a span back from the newest one written, not from the wall clock,
    // so a clock set wrong never empties the table.
    qint64 newest = 0;
    for (const WindSecond& sec : pBacklog.seconds)
        newest = std::max(newest, sec.t);
    pBacklog = HistoryBatch{};
    if (pIsPaused) {
        pIsPaused = false;
        pRetry->stop();
    }
    // Said once, when there is room to go on with: until then writes go on unannounced, and a
    // failure in between is no news.
    if (pToldPaused && RoomToResume()) {
        pToldPaused = false;
        emit message(tr("History is recording again."), StationMessage::Kind::Recovery);
        emit paused(false);
    }
    if (pKeepFor > 0 && newest > 0 && newest - pLastPrune >= 3600) {
        pLastPrune = newest;
        // Pruning reads pages written long ago: damage found there is acted on at once.
        const HistoryStore::Result pruned = pStore.PruneSecondsBefore(newest - pKeepFor);
        if (pruned.status == HistoryStore::Status::Damaged) {
            MoveAside(pruned.detail);
            EnsureOpen();
        }
    }
}

void HistoryWriter::Refuse(const QString& why) {
    // Nothing this version writes may go into a newer format: the file is left exactly as it
    // is (not moved aside: it is not damaged), and no retry will change that.
    pIsPaused = true;
    if (pRetry)
        pRetry->stop();
    if (pRefused)
        return;
    pRefused = true;
    emit message(tr("The history file %1 was written by a newer version of Ventaro (%2). It is "
                    "left untouched and this version records no history: run the newer "
                    "version, or move the file away to start a new history.")
                     .arg(pPath, why),
                 StationMessage::Kind::Error);
    emit paused(true);
}

bool HistoryWriter::RoomToResume() const {
    const QStorageInfo volume(QFileInfo(pPath).absolutePath());
    return !volume.isValid() || volume.bytesAvailable() < 0 ||
           volume.bytesAvailable() >= pResumeRoom;
}

void HistoryWriter::Pause(const QString& why) {
    if (pIsPaused)
        return;
    pIsPaused = true;
    if (pRetry)
        pRetry->start();
    if (pToldPaused)
        return;
    pToldPaused = true;
    emit message(tr("History is paused: %1 (%2). Readings, the log and posting go on; history "
                    "resumes by itself when it can write again.")
                     .arg(QFileInfo(pPath).absolutePath(), why),
                 StationMessage::Kind::Warning);
    emit paused(true);
}
