// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/HistoryStore.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The check of the job records' hash chain: each sealed record's hash must be that of its
// content and its previous hash (HistoryStore::JobHash), its previous hash the hash of the
// record sealed before it, and the sealing numbers must run without a gap. A changed record
// shows by its own hash; a removed one by a gap and by the next record's previous hash. Plain
// code: the service's --verify-jobs and the window's button both use it.
namespace gonogo {

struct JobCheck {
    qint64 id = 0;
    std::optional<qint64> seq;
    QString name; // the job's name as its content says, when it can be read
    bool ok = true;
    bool open = false; // not sealed yet (the job runs, or the program stopped during it)
    QString words;     // "intact", "content changed after sealing", ...
};

struct ChainReport {
    QList<JobCheck> checks;
    int sealed = 0;
    int open = 0;
    int broken = 0;
    QString lastHash; // the newest sealed record's, to note down beside the paper copies
    bool Ok() const { return broken == 0; }
    // "12 records sealed, 1 open: the chain is intact" or "... 2 records do not check out".
    QString Summary() const;
    // One line per record that does not check out (and per open one), then the summary.
    QStringList Lines() const;
};

ChainReport VerifyJobs(const QList<HistoryStore::JobRow>& rows);

// Every job row of the history file at `path`, read-only; false with `error` in words when
// the file cannot be read.
bool ReadJobs(const QString& path, QList<HistoryStore::JobRow>* rows, QString* error);

} // namespace gonogo
