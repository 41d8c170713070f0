// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "history/HistoryRows.h"

#include <QString>

#include <functional>
#include <limits>
#include <optional>

struct sqlite3;

// One connection to the history file (SQLite, WAL): the schema, writing batches, pruning and
// the queries behind the charts and the rose. Plain code; one object per thread.
//
// Tables (speeds in m/s, times in UTC seconds since 1970):
//   seconds(t PRIMARY KEY, mean, max, min, n, dir_sin, dir_cos, dir_n,
//           qc_speed, qc_direction, qc_reasons, failed_n)                 -- kept 7 days
//   minutes(t PRIMARY KEY, mean, gust, lull, max, min, dir, steadiness, n,
//           suspect_seconds, failed_seconds, good_seconds, sum_speed, sum_speed2,
//           sum_speed3)                                                   -- kept for good
//   hours: the minute rows summed per hour (kept in step with them by Write), so a chart of
//          months or a year reads a sixtieth of the rows
//   notes(key PRIMARY KEY, value): sums_scaled_from, the first minute whose sums are scaled
//   jobs(id PRIMARY KEY, started, ended, content, seq, prev_hash, hash)    -- kept for good
//          the go/no-go job records: `content` is the record's text, rewritten while the job
//          runs; sealing gives it the next `seq` and its hash, which chains it to the record
//          sealed before it (JobHash); a sealed row is never written again
// A second or minute written again (a restart within it) is merged with what is stored.
// Direction per second as the sums of the unit vectors, so any span's vector mean is exact.
// Each second keeps the station's quality flags (wind::QcFlag numbers, the reason bits, the
// readings refused one by one); minutes and hours are made of the good seconds only and count
// the suspect and failed ones, with the sums of the good seconds' means, squares and cubes
// (NULL where the seconds were gone when a file of the first format was upgraded). From the
// minute noted in notes('sums_scaled_from') on, a minute row's sums are kept in thousandths of
// their units as whole numbers (see HistoryStore.cpp); the hours keep theirs in m/s.
// The format's number is SQLite's user_version: a file of an older format is upgraded in place
// at the writer's first open (one transaction: a crash leaves the old file as it was); a file
// of a newer format is refused and left untouched.
class HistoryStore {
public:
    enum class Status {
        Ok,
        CannotWrite, // folder unwritable, disk full, file too large: pause and retry later
        Damaged,     // not a database, or corrupt
        Busy,        // another connection holds a lock longer than the short wait
        TooNew,      // written by a newer program: neither read nor written
        TooOld,      // an older format a reader cannot read until the writer upgrades it
    };
    // The format this program writes: 0 (no number) was the first, without quality flags.
    // 1 added the flags and the sums; 2 keeps new minute rows' sums in thousandths, as whole
    // numbers (a smaller row), from the note `sums_scaled_from` on, and adds the job records.
    static constexpr int FormatVersion = 2;
    struct Result {
        Status status = Status::Ok;
        QString detail;
        bool Ok() const { return status == Status::Ok; }
    };

    HistoryStore() = default;
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;
    ~HistoryStore();

    // Opens (creating when `create`) and sets up the file. `check` runs a quick integrity check
    // first. Read-only connections make nothing and write nothing. A writing open upgrades a
    // file of an older format; any open refuses a newer one (TooNew) before writing anything.
    Result Open(const QString& path, bool create, bool check);
    void Close();
    // Closes a damaged file as it is found: its journal is not copied into it.
    void Abandon();
    bool IsOpen() const { return pDb != nullptr; }
    // SQLite's quick check of the open file: Ok, Damaged with what it found, or the reason it
    // could not run.
    Result QuickCheck();
    // After a read that failed: whether SQLite found the file damaged (not a database, or
    // corrupt) rather than, say, locked.
    bool LastFailureDamaged() const;

    // Writes the batch in one transaction. Rows for seconds and minutes that are already
    // stored are merged with them, never replaced: a run that stops within a minute and the
    // run after it each bring part of it.
    Result Write(const HistoryBatch& batch);
    // Rebuilds, from the seconds still kept, the minutes whose row is missing or holds fewer
    // readings than their seconds (a run killed before its minute closed), and the hours of
    // that span that hold fewer readings than their minutes. Run once when the writer opens.
    Result RepairFromSeconds();
    Result PruneSecondsBefore(qint64 t);
    // "ok", or what PRAGMA integrity_check found.
    QString IntegrityCheck();

    // Each seconds row in [from, to), oldest first.
    bool ForEachSecond(qint64 from, qint64 to, const std::function<void(const WindSecond&)>& fn);
    // The minute rows in [from, to) grouped into buckets of `bucket` seconds (1 minute or more;
    // read from the hour rows when a whole number of hours), oldest first.
    struct MinuteBucket {
        qint64 t = 0;
        double mean = 0, meanLow = 0, meanHigh = 0;
        std::optional<double> gust, lull;
        double dirX = 0, dirY = 0;
        int dirN = 0;
        qint64 readings = 0;
        qint64 suspectSeconds = 0, failedSeconds = 0;
        std::optional<SpeedSums> sums; // absent when a row of the span lacks them
    };
    bool ForEachMinuteBucket(qint64 from, qint64 to, qint64 bucket,
                             const std::function<void(const MinuteBucket&)>& fn);
    // The (mean speed, direction or NaN) of each minute row in [from, to): the rose material.
    bool ForEachMinuteWind(qint64 from, qint64 to,
                           const std::function<void(double speed, double direction)>& fn);
    // Each minute row in [from, to), whole (counts and sums), oldest first: the material of
    // 10-minute records and of the minute rows sent to the broker.
    bool ForEachMinute(qint64 from, qint64 to, const std::function<void(const MinuteRow&)>& fn);
    std::optional<qint64> OldestSecond();
    std::optional<qint64> OldestMinute();

    // --- Job records
    struct JobRow {
        qint64 id = 0;
        qint64 started = 0;
        std::optional<qint64> ended;
        QByteArray content;
        std::optional<qint64> seq; // the sealing order; absent while the job is open
        QString prevHash;          // hex; empty for the first record sealed
        QString hash;              // hex; empty while open
    };
    // The chain's rule: SHA-256 (hex) of the previous sealed record's hash, a line feed, and the
    // record's content.
    static QString JobHash(const QString& prevHash, const QByteArray& content);
    // Writes an open job: a new row when `row->id` is 0 (its id set), else the open row of that
    // id. A sealed row is left alone (CannotWrite says so).
    Result PutJob(JobRow* row);
    // Seals the open row `row->id` with `row->content` and `row->ended`, in one transaction:
    // the next sequence number, the newest sealed row's hash as its previous hash, its hash.
    Result SealJob(JobRow* row);
    // Every job row, open ones included, in the order of their ids.
    bool ForEachJob(const std::function<void(const JobRow&)>& fn);

    QString LastError() const;

private:
    // The format of the open file: reads its number and upgrades or refuses it.
    Result SetUpFormat(bool create);
    Result Upgrade(int from);
    std::optional<MinuteRow> StoredMinute(qint64 t);
    // The readings of the seconds rows in [from, to).
    qint64 SecondsReadings(qint64 from, qint64 to);
    bool MinuteFromSeconds(qint64 t, MinuteRow* row);
    bool PutMinute(const MinuteRow& row);
    bool MergeMinute(const MinuteRow& m);
    bool ForEachMinuteRow(qint64 from, qint64 to,
                          const std::function<void(const MinuteBucket&)>& fn);
    // Recomputes the hour rows from the minute rows in [from, to).
    bool RebuildHours(qint64 from, qint64 to);
    Result Fail(int code, const QString& what);
    bool Exec(const char* sql);

    sqlite3* pDb = nullptr;
    QString pFilePath;
    // The first minute whose row keeps its sums scaled (format 2 on).
    qint64 pSumsScaledFrom = std::numeric_limits<qint64>::min();
};
