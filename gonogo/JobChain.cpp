// SPDX-License-Identifier: GPL-3.0-or-later
#include "gonogo/JobChain.h"

#include "gonogo/JobRecord.h"

#include <algorithm>

namespace gonogo {

// Each count picks its plural ending from its own value: sealed 1 gives "1 job record sealed",
// sealed 3 gives "3 job records sealed"; broken 1 gives "1 record does not check out", broken 2
// gives "2 records do not check out". The open part is added only when there is at least one open
// row.
QString ChainReport::Summary() const {
    QString s = QStringLiteral("%1 job record%2 sealed").arg(sealed).arg(sealed == 1 ? "" : "s");
    if (open > 0)
        s += QStringLiteral(", %1 open").arg(open);
    if (broken == 0)
        return s + QStringLiteral(": the chain is intact");
    return s + QStringLiteral(": %1 record%2 do%3 not check out")
                   .arg(broken)
                   .arg(broken == 1 ? "" : "s")
                   .arg(broken == 1 ? "es" : "");
}

// Intact sealed records are left out, but open ones are listed even when they count as fine, so a
// running job still shows. Lines keep the order of `checks`, which VerifyJobs leaves sorted by row
// id, and the summary always comes last.
QStringList ChainReport::Lines() const {
    QStringList lines;
    for (const JobCheck& c : checks)
        if (!c.ok || c.open)
            lines << QStringLiteral("record %1%2 (\"%3\"): %4")
                         .arg(c.id)
                         .arg(c.seq ? QStringLiteral(", sealed %1").arg(*c.seq) : QString())
                         .arg(c.name, c.words);
    lines << Summary();
    return lines;
}

// Sealed rows (those with a sealing number) are checked in sealing order against the running
// chain, then unsealed rows are added as open checks, and the whole list is finally put in id
// order.
ChainReport VerifyJobs(const QList<HistoryStore::JobRow>& rows) {
    ChainReport report;
    QList<HistoryStore::JobRow> sealed;
    for (const HistoryStore::JobRow& row : rows)
        if (row.seq)
            sealed << row;
    std::sort(sealed.begin(), sealed.end(),
              [](const auto& a, const auto& b) { return *a.seq < *b.seq; });
    // The chain starts at sealing number 1 with an empty previous hash, so the first sealed record
    // must name no predecessor.
    qint64 expectedSeq = 1;
    QString previousHash;
    for (const HistoryStore::JobRow& row : sealed) {
        JobCheck c;
        c.id = row.id;
        c.seq = row.seq;
        const auto record = JobRecord::FromContent(row.content);
        if (record)
            c.name = record->name;
        QStringList faults;
        // With 3 expected: seq 4 gives "the record sealed before it (3) is missing", and seq 6
        // gives "the records sealed before it (3 to 5) are missing". After sorting, a lower number
        // than expected can only come from a repeated number.
        if (*row.seq != expectedSeq)
            faults << (*row.seq > expectedSeq
                           ? QStringLiteral("the record%1 sealed before it (%2) %3 missing")
                                 .arg(*row.seq - expectedSeq > 1 ? "s" : "")
                                 .arg(*row.seq - expectedSeq > 1 ? QStringLiteral("%1 to %2")
                                                                       .arg(expectedSeq)
                                                                       .arg(*row.seq - 1)
                                                                 : QString::number(expectedSeq))
                                 .arg(*row.seq - expectedSeq > 1 ? "are" : "is")
                           : QStringLiteral("its sealing number repeats"));
        if (row.prevHash != previousHash)
            faults << QStringLiteral("it does not follow the record sealed before it (that one was "
                                     "changed or removed)");
        // The hash is worked out again from the row's own previous hash and content. Content that
        // no longer parses as a record also counts as changed.
        if (HistoryStore::JobHash(row.prevHash, row.content) != row.hash || !record)
            faults << QStringLiteral("its content was changed after sealing");
        c.ok = faults.isEmpty();
        c.words = c.ok ? QStringLiteral("intact") : faults.join(QStringLiteral("; "));
        report.sealed++;
        if (!c.ok)
            report.broken++;
        report.checks << c;
        // The expectation follows the row just seen, not the expected number, so one gap or one
        // changed record is reported only at the record where it shows, not at every later one.
        expectedSeq = *row.seq + 1;
        previousHash = row.hash;
    }
    // This is the hash of the highest-numbered sealed row, or empty when nothing is sealed.
    report.lastHash = previousHash;
    for (const HistoryStore::JobRow& row : rows) {
        if (row.seq)
            continue;
        JobCheck c;
        c.id = row.id;
        c.open = true;
        if (const auto record = JobRecord::FromContent(row.content))
            c.name = record->name;
        // An unsealed row should have no hash yet. One that has a hash is counted as broken but
        // still counts as open.
        c.words = row.hash.isEmpty() ? QStringLiteral("open: not sealed yet")
                                     : QStringLiteral("has a hash but no sealing number");
        c.ok = row.hash.isEmpty();
        if (!c.ok)
            report.broken++;
        report.open++;
        report.checks << c;
    }
    std::sort(report.checks.begin(), report.checks.end(),
              [](const JobCheck& a, const JobCheck& b) { return a.id < b.id; });
    return report;
}

// `error` may be null and `rows` must not be. `rows` is cleared only after the store opens, so on
// an open failure it keeps what it held before; if the walk fails, it keeps the rows read up to
// that point.
bool ReadJobs(const QString& path, QList<HistoryStore::JobRow>* rows, QString* error) {
    HistoryStore store;
    const HistoryStore::Result r = store.Open(path, false, false);
    if (!r.Ok()) {
        if (error)
            *error = r.detail;
        return false;
    }
    rows->clear();
    if (!store.ForEachJob([&](const HistoryStore::JobRow& row) { rows->append(row); })) {
        if (error)
            *error = store.LastError();
        return false;
    }
    return true;
}

} // namespace gonogo
