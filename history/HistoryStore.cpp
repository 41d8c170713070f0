// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/HistoryStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

// A prepared statement, finalized when it goes out of scope.
class Statement {
public:
    // Prepares `sql` on `db`. `ok` tells whether it compiled; on failure the handle stays null, so
    // callers check `ok` before binding and take the cause from the connection's error code.
    Statement(sqlite3* db, const char* sql) {
        ok = sqlite3_prepare_v2(db, sql, -1, &pSt, nullptr) == SQLITE_OK;
    }
    // Finalizing here releases the statement on every return path, the early rollbacks included,
    // so no prepared statement outlives its scope.
    ~Statement() { sqlite3_finalize(pSt); }
    // Copying is removed so that only one object ever finalizes a given handle.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Hands out the raw handle for the sqlite3_* calls; the Statement keeps ownership.
    sqlite3_stmt* operator*() const { return pSt; }
    bool ok = false;

private:
    sqlite3_stmt* pSt = nullptr;
};

// An absent value is bound as SQL NULL, which the nullable columns (gust, lull, direction,
// steadiness) read back as absent through ColumnOptional.
void BindOptional(sqlite3_stmt* st, int index, const std::optional<double>& value) {
    if (value)
        sqlite3_bind_double(st, index, *value);
    else
        sqlite3_bind_null(st, index);
}

std::optional<double> ColumnOptional(sqlite3_stmt* st, int index) {
    if (sqlite3_column_type(st, index) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_double(st, index);
}

// Minute rows from the second format on keep their sums in thousandths (mm/s, 0.001 m²/s²,
// 0.001 m³/s³), rounded to whole numbers, which SQLite stores in 1 to 4 bytes instead of 8;
// rows written before keep them in m/s as they were (old columns are never rewritten).
constexpr double SumsScale = 1000.0;

// The sums of good seconds in columns index.. index + 3 (count, sum, squares, cubes).
void BindSums(sqlite3_stmt* st, int index, const std::optional<SpeedSums>& sums, bool scaled) {
    // No sums: all four columns become NULL, the "unknown" that ColumnSums reads back as absent.
    if (!sums) {
        for (int i = 0; i < 4; ++i)
            sqlite3_bind_null(st, index + i);
        return;
    }
    // Scaled sums are rounded to whole thousandths, e.g. a sum of 312.4567 m/s is stored as
    // 312457; unscaled ones are stored as given. The count of seconds is never scaled.
    const auto value = [scaled](double v) { return scaled ? std::round(v * SumsScale) : v; };
    sqlite3_bind_int64(st, index, sums->seconds);
    sqlite3_bind_double(st, index + 1, value(sums->sum));
    sqlite3_bind_double(st, index + 2, value(sums->sum2));
    sqlite3_bind_double(st, index + 3, value(sums->sum3));
}

// One NULL among the four columns makes the whole set unknown, so a partly filled row never yields
// sums.
std::optional<SpeedSums> ColumnSums(sqlite3_stmt* st, int index, bool scaled) {
    for (int i = 0; i < 4; ++i) {
        if (sqlite3_column_type(st, index + i) == SQLITE_NULL)
            return std::nullopt;
    }
    // Multiplying by 1/1000 undoes BindSums: 312457 reads back as 312.457 m/s, keeping the
    // rounding of at most half a thousandth made when it was written.
    const double unit = scaled ? 1.0 / SumsScale : 1.0;
    SpeedSums sums;
    sums.seconds = sqlite3_column_int64(st, index);
    sums.sum = sqlite3_column_double(st, index + 1) * unit;
    sums.sum2 = sqlite3_column_double(st, index + 2) * unit;
    sums.sum3 = sqlite3_column_double(st, index + 3) * unit;
    return sums;
}

// Runs `sql`, whose two parameters are the range [from, to), and hands each row to `row`;
// true when every row was read.
template <typename RowFn>
bool ForEachRowInRange(sqlite3* db, const char* sql, qint64 from, qint64 to, RowFn&& row) {
    Statement st(db, sql);
    if (!st.ok)
        return false;
    // Parameter 1 is the inclusive start and 2 the exclusive end, matching `t >= ? AND t < ?` in
    // every caller's SQL.
    sqlite3_bind_int64(*st, 1, from);
    sqlite3_bind_int64(*st, 2, to);
    int rc;
    while ((rc = sqlite3_step(*st)) == SQLITE_ROW)
        row(*st);
    // False both when the statement did not compile and when a step failed partway; the rows
    // already handed to `row` were still delivered.
    return rc == SQLITE_DONE;
}

// Rounds down toward minus infinity, not toward zero: FloorTo(125, 60) = 120 and FloorTo(-1, 60) =
// -((1 + 59) / 60) * 60 = -60, where plain division would give 0.
qint64 FloorTo(qint64 t, qint64 step) {
    return t >= 0 ? (t / step) * step : -((-t + step - 1) / step) * step;
}

// Maps an SQLite result code onto the store's status; anything that is neither damage nor locking
// counts as CannotWrite.
HistoryStore::Status Classify(int code) {
    // Masking keeps the low byte, so extended codes such as those from sqlite3_extended_errcode
    // fall into their primary case.
    switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return HistoryStore::Status::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return HistoryStore::Status::Busy;
    default:
        return HistoryStore::Status::CannotWrite;
    }
}

// The current format. A new file gets it whole; a file of the first format gets the added
// columns (kUpgradeFrom0), with the same names, types and defaults, at the end of each table.
const char* const kSchema = R"sql(
CREATE TABLE seconds(t INTEGER PRIMARY KEY, mean REAL NOT NULL, max REAL NOT NULL,
    min REAL NOT NULL, n INTEGER NOT NULL, dir_sin REAL NOT NULL, dir_cos REAL NOT NULL,
    dir_n INTEGER NOT NULL, qc_speed INTEGER NOT NULL DEFAULT 2,
    qc_direction INTEGER NOT NULL DEFAULT 2, qc_reasons INTEGER NOT NULL DEFAULT 0,
    failed_n INTEGER NOT NULL DEFAULT 0);
CREATE TABLE minutes(t INTEGER PRIMARY KEY, mean REAL NOT NULL, gust REAL,
    lull REAL, max REAL NOT NULL, min REAL NOT NULL, dir REAL, steadiness REAL,
    n INTEGER NOT NULL, suspect_seconds INTEGER NOT NULL DEFAULT 0,
    failed_seconds INTEGER NOT NULL DEFAULT 0, good_seconds INTEGER, sum_speed REAL,
    sum_speed2 REAL, sum_speed3 REAL);
CREATE TABLE hours(t INTEGER PRIMARY KEY, mean REAL NOT NULL,
    mean_low REAL NOT NULL, mean_high REAL NOT NULL, gust REAL, lull REAL, dir_x REAL NOT NULL,
    dir_y REAL NOT NULL, dir_n INTEGER NOT NULL, minutes INTEGER NOT NULL, n INTEGER NOT NULL,
    suspect_seconds INTEGER NOT NULL DEFAULT 0, failed_seconds INTEGER NOT NULL DEFAULT 0,
    good_seconds INTEGER, sum_speed REAL, sum_speed2 REAL, sum_speed3 REAL);
CREATE TABLE notes(key TEXT PRIMARY KEY, value INTEGER NOT NULL);
INSERT INTO notes VALUES('sums_scaled_from', -9223372036854775808);
CREATE TABLE jobs(id INTEGER PRIMARY KEY, started INTEGER NOT NULL, ended INTEGER,
    content BLOB NOT NULL, seq INTEGER UNIQUE, prev_hash TEXT, hash TEXT);
)sql";

// From the second format (1): the minute rows from the first minute after those stored keep
// their sums scaled (SumsScale), the stored ones and the hours keep theirs in m/s; and the job
// records' table.
const char* const kUpgradeFrom1 = R"sql(
CREATE TABLE notes(key TEXT PRIMARY KEY, value INTEGER NOT NULL);
INSERT INTO notes SELECT 'sums_scaled_from', coalesce(max(t) + 60, -9223372036854775808)
    FROM minutes;
CREATE TABLE IF NOT EXISTS jobs(id INTEGER PRIMARY KEY, started INTEGER NOT NULL, ended INTEGER,
    content BLOB NOT NULL, seq INTEGER UNIQUE, prev_hash TEXT, hash TEXT);
)sql";

// The first format, as it created its tables: a file of it that lacks one gets it before the
// upgrade.
const char* const kSchema0 = R"sql(
CREATE TABLE IF NOT EXISTS seconds(t INTEGER PRIMARY KEY, mean REAL NOT NULL, max REAL NOT NULL,
    min REAL NOT NULL, n INTEGER NOT NULL, dir_sin REAL NOT NULL, dir_cos REAL NOT NULL,
    dir_n INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS minutes(t INTEGER PRIMARY KEY, mean REAL NOT NULL, gust REAL,
    lull REAL, max REAL NOT NULL, min REAL NOT NULL, dir REAL, steadiness REAL,
    n INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS hours(t INTEGER PRIMARY KEY, mean REAL NOT NULL,
    mean_low REAL NOT NULL, mean_high REAL NOT NULL, gust REAL, lull REAL, dir_x REAL NOT NULL,
    dir_y REAL NOT NULL, dir_n INTEGER NOT NULL, minutes INTEGER NOT NULL, n INTEGER NOT NULL);
)sql";

// From the first format: the flags of the old seconds say "not evaluated" (2); the old minutes
// and hours counted no flagged second. The sums of the minutes whose seconds are still kept
// (whole minutes, holding every reading of their row) come from those seconds; the hours get
// theirs when every minute of the hour has them. Older minutes keep NULL: unknown.
const char* const kUpgradeFrom0 = R"sql(
ALTER TABLE seconds ADD COLUMN qc_speed INTEGER NOT NULL DEFAULT 2;
ALTER TABLE seconds ADD COLUMN qc_direction INTEGER NOT NULL DEFAULT 2;
ALTER TABLE seconds ADD COLUMN qc_reasons INTEGER NOT NULL DEFAULT 0;
ALTER TABLE seconds ADD COLUMN failed_n INTEGER NOT NULL DEFAULT 0;
ALTER TABLE minutes ADD COLUMN suspect_seconds INTEGER NOT NULL DEFAULT 0;
ALTER TABLE minutes ADD COLUMN failed_seconds INTEGER NOT NULL DEFAULT 0;
ALTER TABLE minutes ADD COLUMN good_seconds INTEGER;
ALTER TABLE minutes ADD COLUMN sum_speed REAL;
ALTER TABLE minutes ADD COLUMN sum_speed2 REAL;
ALTER TABLE minutes ADD COLUMN sum_speed3 REAL;
ALTER TABLE hours ADD COLUMN suspect_seconds INTEGER NOT NULL DEFAULT 0;
ALTER TABLE hours ADD COLUMN failed_seconds INTEGER NOT NULL DEFAULT 0;
ALTER TABLE hours ADD COLUMN good_seconds INTEGER;
ALTER TABLE hours ADD COLUMN sum_speed REAL;
ALTER TABLE hours ADD COLUMN sum_speed2 REAL;
ALTER TABLE hours ADD COLUMN sum_speed3 REAL;
UPDATE minutes SET good_seconds = s.k, sum_speed = s.s1, sum_speed2 = s.s2, sum_speed3 = s.s3
    FROM (SELECT t - ((t % 60) + 60) % 60 AS m, count(*) AS k, sum(mean) AS s1,
                 sum(mean * mean) AS s2, sum(mean * mean * mean) AS s3, sum(n) AS total
          FROM seconds WHERE n > 0 GROUP BY m) AS s
    WHERE minutes.t = s.m AND minutes.n = s.total
      AND minutes.t >= (SELECT min(t) FROM seconds);
UPDATE hours SET good_seconds = m.k, sum_speed = m.s1, sum_speed2 = m.s2, sum_speed3 = m.s3
    FROM (SELECT t - ((t % 3600) + 3600) % 3600 AS h, sum(good_seconds) AS k,
                 sum(sum_speed) AS s1, sum(sum_speed2) AS s2, sum(sum_speed3) AS s3,
                 count(*) AS rows, count(good_seconds) AS known
          FROM minutes WHERE t >= (SELECT min(t) - 3600 FROM seconds) GROUP BY h) AS m
    WHERE hours.t = m.h AND m.rows = m.known AND hours.minutes = m.rows;
)sql";

// The flag's rank for "the worse of two" in SQL, as wind::QcWorse: not evaluated, pass,
// suspect, fail (missing counts as fail).
#define QC_RANK(x) "(CASE " x " WHEN 2 THEN 0 WHEN 1 THEN 1 WHEN 3 THEN 2 ELSE 3 END)"
// Picks b only when its rank is strictly higher, so on a tie the stored flag stays. E.g. a = 1
// (rank 1) and b = 3 (rank 2) give 3; a = 3 and b = 2 (rank 0) keep 3.
#define QC_WORSE(a, b) "CASE WHEN " QC_RANK(b) " > " QC_RANK(a) " THEN " b " ELSE " a " END"

// clang-format off
// A seconds row; a second already stored takes the new part in: readings added, its flags the
// worse of the two parts', with the reasons of both.
const char* const kSecondsUpsert =
    "INSERT INTO seconds(t, mean, max, min, n, dir_sin, dir_cos, dir_n, qc_speed, qc_direction, "
    "qc_reasons, failed_n) VALUES(?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(t) DO UPDATE SET "
    "mean = CASE WHEN n + excluded.n > 0 THEN (mean * n + excluded.mean * excluded.n) / "
    "(n + excluded.n) ELSE 0 END, "
    "max = CASE WHEN excluded.n = 0 THEN max WHEN n = 0 THEN excluded.max "
    "ELSE max(max, excluded.max) END, "
    "min = CASE WHEN excluded.n = 0 THEN min WHEN n = 0 THEN excluded.min "
    "ELSE min(min, excluded.min) END, "
    "n = n + excluded.n, dir_sin = dir_sin + excluded.dir_sin, "
    "dir_cos = dir_cos + excluded.dir_cos, dir_n = dir_n + excluded.dir_n, "
    "qc_speed = " QC_WORSE("qc_speed", "excluded.qc_speed") ", "
    "qc_direction = " QC_WORSE("qc_direction", "excluded.qc_direction") ", "
    "qc_reasons = qc_reasons | excluded.qc_reasons, failed_n = failed_n + excluded.failed_n";
// clang-format on

// A failed second's readings are no minute's: as SecondFailed.
#define QC_USED_N "CASE WHEN qc_speed IN (4, 9) THEN 0 ELSE n END"

} // namespace

// Closing in the destructor means a store dropped while open still releases its connection.
HistoryStore::~HistoryStore() {
    Close();
}

// Builds a failure Result: the status from the code, the detail from SQLite's generic text for
// that code.
HistoryStore::Result HistoryStore::Fail(int code, const QString& what) {
    Result r;
    r.status = Classify(code);
    r.detail = what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errstr(code));
    // The connection's own message can be more specific, but it is used only when the connection's
    // last error is this same code, so a message left by an earlier failure is not attached to
    // this one.
    if (pDb && sqlite3_errmsg(pDb) && code == sqlite3_errcode(pDb))
        r.detail = what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(pDb));
    return r;
}

// Reports success only; on false the caller takes the cause from sqlite3_errcode(pDb).
bool HistoryStore::Exec(const char* sql) {
    return sqlite3_exec(pDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Steps run in order: folder, connection, busy wait, cache size, optional quick check, format
// set-up, then the scaled-sums note. Any failure closes the connection again, so the store is not
// left half open.
HistoryStore::Result HistoryStore::Open(const QString& path, bool create, bool check) {
    Close();
    pFilePath = path;
    // The folder is made only when creating; opening an existing file without create does not
    // touch the directories.
    if (create && !QDir().mkpath(QFileInfo(path).absolutePath())) {
        Result r;
        r.status = Status::CannotWrite;
        r.detail = QStringLiteral("cannot make the folder %1").arg(QFileInfo(path).absolutePath());
        return r;
    }
    // NOMUTEX drops SQLite's per-connection locking, so this store's connection must be used by
    // one thread at a time.
    const int flags =
        SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &pDb, flags, nullptr);
    if (rc != SQLITE_OK) {
        Result r = Fail(rc, QStringLiteral("cannot open %1").arg(path));
        Close();
        return r;
    }
    // A short wait for another connection's lock: never hang, report Busy instead.
    sqlite3_busy_timeout(pDb, 250);
    // A small page cache: the writer appends and the readers scan in time order, so a bigger one
    // buys little, while the check at open would fill the default 2 MB from a long history and
    // keep it for the whole run.
    Exec("PRAGMA cache_size=-256");
    if (check) {
        const Result r = QuickCheck();
        if (!r.Ok()) {
            Close();
            return r;
        }
    }
    // Done after the check, so a damaged file is reported as Damaged before an upgrade tries to
    // write it.
    const Result format = SetUpFormat(create);
    if (!format.Ok()) {
        Close();
        return format;
    }
    // Where the scaled sums begin (a file without tables yet: everywhere).
    pSumsScaledFrom = std::numeric_limits<qint64>::min();
    // When the notes table is missing (a file opened without create that still has no tables) or
    // cannot be read, the minimum stays and every minute's sums count as scaled.
    Statement note(pDb, "SELECT value FROM notes WHERE key = 'sums_scaled_from'");
    if (note.ok && sqlite3_step(*note) == SQLITE_ROW)
        pSumsScaledFrom = sqlite3_column_int64(*note, 0);
    return format;
}

namespace {

// The file's format number, or the SQLite code that kept it from being read.
std::optional<int> UserVersion(sqlite3* db, int* code) {
    // On success *code is SQLITE_ROW; otherwise it holds the prepare's or step's error for the
    // caller's Fail.
    Statement st(db, "PRAGMA user_version");
    *code = st.ok ? sqlite3_step(*st) : sqlite3_errcode(db);
    if (*code != SQLITE_ROW)
        return std::nullopt;
    return sqlite3_column_int(*st, 0);
}

// True when at least one of the three data tables exists; a file holding only notes or jobs counts
// as having none.
bool HasTables(sqlite3* db) {
    Statement st(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                     "('seconds', 'minutes', 'hours')");
    return st.ok && sqlite3_step(*st) == SQLITE_ROW && sqlite3_column_int(*st, 0) > 0;
}

} // namespace

// Decides from the stored user_version whether the file is used as is, refused, or set up; only an
// open with create writes anything.
HistoryStore::Result HistoryStore::SetUpFormat(bool create) {
    const QString setUp = QStringLiteral("cannot set up %1").arg(pFilePath);
    // Read before anything is written: a newer file is left exactly as it is.
    int code = SQLITE_OK;
    const std::optional<int> version = UserVersion(pDb, &code);
    if (!version)
        return Fail(code, setUp);
    // A file of a later format is refused, with both format numbers in the detail.
    if (*version > FormatVersion) {
        Result r;
        r.status = Status::TooNew;
        r.detail = QStringLiteral("format %1; this version reads format %2 and older")
                       .arg(*version)
                       .arg(FormatVersion);
        return r;
    }
    // Without create nothing is written: an older file with data tables is refused as TooOld,
    // while a file with none of them passes whatever its version.
    if (!create) {
        if (*version < FormatVersion && HasTables(pDb)) {
            Result r;
            r.status = Status::TooOld;
            r.detail = QStringLiteral("format %1, not yet upgraded").arg(*version);
            return r;
        }
        return Result{};
    }
    {
        // WAL is set before Upgrade, so the upgrade transaction already runs in that mode.
        Statement wal(pDb, "PRAGMA journal_mode=WAL");
        const int rc = wal.ok ? sqlite3_step(*wal) : sqlite3_errcode(pDb);
        if (rc != SQLITE_ROW)
            return Fail(sqlite3_errcode(pDb), setUp);
    }
    // A crash of the program loses nothing committed in WAL mode with NORMAL; a power cut
    // may lose the last transactions, never the file.
    if (!Exec("PRAGMA synchronous=NORMAL"))
        return Fail(sqlite3_errcode(pDb), setUp);
    // Already in the current format: nothing to change.
    if (*version == FormatVersion)
        return Result{};
    return Upgrade(*version);
}

// Raises the file from format `from` to FormatVersion inside one immediate transaction, which
// takes the write lock before anything is read.
HistoryStore::Result HistoryStore::Upgrade(int from) {
    // One transaction: a crash or a failure in the middle leaves the file as it was, in its
    // old format, for the next start to try again.
    int rc = sqlite3_exec(pDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return Fail(rc, QStringLiteral("cannot set up %1").arg(pFilePath));
    // Every failure after BEGIN goes through here, so the error text is taken before ROLLBACK can
    // replace the connection's last error.
    const auto rollback = [this](int code) {
        Result r = Fail(code, QStringLiteral("cannot upgrade %1").arg(pFilePath));
        sqlite3_exec(pDb, "ROLLBACK", nullptr, nullptr, nullptr);
        return r;
    };
    // Looked at again inside the transaction: another writer may have set it up meanwhile.
    int code = SQLITE_OK;
    const std::optional<int> version = UserVersion(pDb, &code);
    if (!version)
        return rollback(code);
    // Any other version means another writer upgraded the file meanwhile; the transaction then
    // commits with nothing changed.
    if (*version == from) {
        // A new file gets the whole schema; an older one the steps from its format on.
        bool made = true;
        // A format-0 file with no data tables is new: kSchema creates everything, and its note
        // holds the smallest integer, so every minute row of that file stores scaled sums.
        if (from == 0 && !HasTables(pDb)) {
            made = Exec(kSchema);
        } else {
            // An older file first gets any first-format table it lacks, then the added columns,
            // then the second-format step; from format 1 only kUpgradeFrom1 runs. That step notes
            // the minute after the last stored one: with the last minute row at t = 1200 the note
            // is 1260, so rows from 1260 on store scaled sums and the converted rows keep m/s.
            if (from == 0)
                made = Exec(kSchema0) && Exec(kUpgradeFrom0);
            if (made && from <= 1)
                made = Exec(kUpgradeFrom1);
        }
        if (!made)
            return rollback(sqlite3_errcode(pDb));
        // Set last inside the transaction, so the version changes only together with the tables it
        // describes.
        const QByteArray set = "PRAGMA user_version=" + QByteArray::number(FormatVersion);
        if (!Exec(set.constData()))
            return rollback(sqlite3_errcode(pDb));
    }
    // Also commits the empty transaction left when another writer had already raised the version.
    rc = sqlite3_exec(pDb, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rollback(rc);
    return Result{};
}

// Runs SQLite's quick_check and reads only its first result row; the Result is OK only when that
// row is exactly "ok".
HistoryStore::Result HistoryStore::QuickCheck() {
    Result r;
    if (!pDb) {
        r.status = Status::CannotWrite;
        r.detail = QStringLiteral("not open");
        return r;
    }
    int code = SQLITE_OK;
    QString verdict;
    {
        Statement st(pDb, "PRAGMA quick_check");
        code = st.ok ? sqlite3_step(*st) : sqlite3_errcode(pDb);
        // When the step fails, the connection's message becomes the verdict and so the detail.
        verdict =
            code == SQLITE_ROW
                ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(*st, 0)))
                : QString::fromUtf8(sqlite3_errmsg(pDb));
    }
    if (verdict != QLatin1String("ok")) {
        // A check that ran and found faults, or a file that is not a database: damaged.
        r.status = code == SQLITE_ROW ? Status::Damaged : Classify(code);
        r.detail = verdict;
    }
    return r;
}

// Reads the extended code of the connection's last failure; Classify masks it, so any corruption
// variant counts.
bool HistoryStore::LastFailureDamaged() const {
    return pDb && Classify(sqlite3_extended_errcode(pDb)) == Status::Damaged;
}

// Turns off the checkpoint SQLite otherwise runs when the last connection closes, so closing
// leaves the WAL file as it is instead of copying it into the database.
void HistoryStore::Abandon() {
    if (pDb)
        sqlite3_db_config(pDb, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Close();
}

void HistoryStore::Close() {
    if (pDb) {
        // pDb is cleared, so a second Close, and the destructor after it, do nothing.
        sqlite3_close_v2(pDb);
        pDb = nullptr;
    }
}

// Empty when closed, as there is no connection to ask.
QString HistoryStore::LastError() const {
    return pDb ? QString::fromUtf8(sqlite3_errmsg(pDb)) : QString();
}

// Stores one batch atomically: seconds upserted, minutes merged, then the hours they touch
// rebuilt, all under one immediate transaction, so any failure rolls the whole batch back.
HistoryStore::Result HistoryStore::Write(const HistoryBatch& batch) {
    if (!pDb) {
        Result r;
        r.status = Status::CannotWrite;
        r.detail = QStringLiteral("not open");
        return r;
    }
    // An empty batch returns OK without opening a transaction.
    if (batch.Empty())
        return Result{};
    int rc = sqlite3_exec(pDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return Fail(rc, QStringLiteral("cannot write the history"));
    const auto rollback = [this](int code) {
        Result r = Fail(code, QStringLiteral("cannot write the history"));
        sqlite3_exec(pDb, "ROLLBACK", nullptr, nullptr, nullptr);
        return r;
    };
    {
        // A second that is already stored (a run that ended or was killed within it) takes
        // the new readings in with its own.
        Statement st(pDb, kSecondsUpsert);
        if (!st.ok)
            return rollback(sqlite3_errcode(pDb));
        for (const WindSecond& s : batch.seconds) {
            sqlite3_bind_int64(*st, 1, s.t);
            // The mean is stored, not the sum; ForEachSecond recovers the sum as mean × n. For a
            // second already stored the upsert weights the two means by their counts: mean 5 over
            // 10 readings and 8 over 5 give (50 + 40) / 15 = 6.
            sqlite3_bind_double(*st, 2, s.Mean());
            sqlite3_bind_double(*st, 3, s.max);
            sqlite3_bind_double(*st, 4, s.min);
            sqlite3_bind_int(*st, 5, s.n);
            sqlite3_bind_double(*st, 6, s.dirSin);
            sqlite3_bind_double(*st, 7, s.dirCos);
            sqlite3_bind_int(*st, 8, s.dirN);
            sqlite3_bind_int(*st, 9, int(s.qc.speed));
            sqlite3_bind_int(*st, 10, int(s.qc.direction));
            sqlite3_bind_int(*st, 11, s.qc.reasons);
            sqlite3_bind_int(*st, 12, s.failedReadings);
            rc = sqlite3_step(*st);
            // Resetting after each step lets one prepared statement serve every second; all twelve
            // parameters are bound again each time, so no value carries over from the previous
            // second.
            sqlite3_reset(*st);
            if (rc != SQLITE_DONE)
                return rollback(rc);
        }
    }
    // Minutes are merged after the seconds, so the readings MergeMinute counts in the seconds
    // already include this batch's.
    for (const MinuteRow& m : batch.minutes) {
        if (!MergeMinute(m))
            return rollback(sqlite3_errcode(pDb));
    }
    // The hour rows the new minutes belong to.
    QVector<qint64> hours;
    // Only adjacent duplicates are dropped: minutes in time order give each hour once, and an hour
    // that comes back later in the batch is rebuilt again with the same result.
    for (const MinuteRow& m : batch.minutes) {
        const qint64 h = FloorTo(m.t, 3600);
        if (hours.isEmpty() || hours.last() != h)
            hours.append(h);
    }
    for (qint64 h : hours) {
        // Each hour is rebuilt from all its stored minute rows, so the hour row reflects the
        // minutes merged just above.
        if (!RebuildHours(h, h + 3600))
            return rollback(sqlite3_errcode(pDb));
    }
    rc = sqlite3_exec(pDb, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rollback(rc);
    return Result{};
}

// Reads the stored row of minute t; a missing row and a statement that fails both give nothing,
// which MergeMinute treats as "no row yet".
std::optional<MinuteRow> HistoryStore::StoredMinute(qint64 t) {
    Statement st(pDb, "SELECT mean, gust, lull, max, min, dir, steadiness, n, suspect_seconds, "
                      "failed_seconds, good_seconds, sum_speed, sum_speed2, sum_speed3 FROM "
                      "minutes WHERE t = ?");
    if (!st.ok)
        return std::nullopt;
    sqlite3_bind_int64(*st, 1, t);
    if (sqlite3_step(*st) != SQLITE_ROW)
        return std::nullopt;
    MinuteRow row;
    row.t = t;
    WindSummary& s = row.summary;
    s.mean = sqlite3_column_double(*st, 0);
    s.gust = ColumnOptional(*st, 1);
    s.lull = ColumnOptional(*st, 2);
    s.max = sqlite3_column_double(*st, 3);
    s.min = sqlite3_column_double(*st, 4);
    s.direction = ColumnOptional(*st, 5);
    s.steadiness = ColumnOptional(*st, 6);
    s.readings = sqlite3_column_int(*st, 7);
    row.suspectSeconds = sqlite3_column_int(*st, 8);
    row.failedSeconds = sqlite3_column_int(*st, 9);
    // The unit of the stored sums depends on whether the minute lies at or after the note read at
    // open.
    row.sums = ColumnSums(*st, 10, t >= pSumsScaledFrom);
    return row;
}

// Counts the readings of the stored seconds in [from, to) that a minute would use, failed seconds
// left out; 0 when there are none or the query fails.
qint64 HistoryStore::SecondsReadings(qint64 from, qint64 to) {
    Statement st(pDb, "SELECT coalesce(sum(" QC_USED_N "), 0) FROM seconds WHERE t >= ? AND "
                      "t < ?");
    if (!st.ok)
        return 0;
    sqlite3_bind_int64(*st, 1, from);
    sqlite3_bind_int64(*st, 2, to);
    return sqlite3_step(*st) == SQLITE_ROW ? sqlite3_column_int64(*st, 0) : 0;
}

// Rebuilds minute t from the stored seconds in [t - 2, t + 60); false only when they could not be
// read.
bool HistoryStore::MinuteFromSeconds(qint64 t, MinuteRow* row) {
    // The minute's seconds and the two before it, which the first gust windows reach back to.
    QVector<WindSecond> seconds;
    if (!ForEachSecond(t - 2, t + 60, [&](const WindSecond& s) { seconds.append(s); }))
        return false;
    *row = MinuteRow::Of(t, seconds);
    return true;
}

// Writes the row whole, replacing any row with the same t.
bool HistoryStore::PutMinute(const MinuteRow& row) {
    Statement st(pDb, "INSERT OR REPLACE INTO minutes(t, mean, gust, lull, max, min, dir, "
                      "steadiness, n, suspect_seconds, failed_seconds, good_seconds, sum_speed, "
                      "sum_speed2, sum_speed3) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!st.ok)
        return false;
    const WindSummary& s = row.summary;
    sqlite3_bind_int64(*st, 1, row.t);
    // The mean, max and min columns are NOT NULL, so an absent figure is stored as 0.
    sqlite3_bind_double(*st, 2, s.mean.value_or(0.0));
    BindOptional(*st, 3, s.gust);
    BindOptional(*st, 4, s.lull);
    sqlite3_bind_double(*st, 5, s.max.value_or(0.0));
    sqlite3_bind_double(*st, 6, s.min.value_or(0.0));
    BindOptional(*st, 7, s.direction);
    BindOptional(*st, 8, s.steadiness);
    sqlite3_bind_int(*st, 9, s.readings);
    sqlite3_bind_int(*st, 10, row.suspectSeconds);
    sqlite3_bind_int(*st, 11, row.failedSeconds);
    // Sums are scaled by the same rule StoredMinute and ForEachMinute use to read them back.
    BindSums(*st, 12, row.sums, row.t >= pSumsScaledFrom);
    return sqlite3_step(*st) == SQLITE_DONE;
}

bool HistoryStore::MergeMinute(const MinuteRow& m) {
    // A minute may be written more than once: a run that stops (or is killed) within a minute
    // leaves part of it, and the next run brings the rest. The minute keeps every reading:
    // rebuilt from its seconds when they hold all of them (the exact figures), otherwise the
    // stored row and the new one combined.
    const std::optional<MinuteRow> stored = StoredMinute(m.t);
    // Counted after this batch's seconds were stored, so it includes them.
    const qint64 inSeconds = SecondsReadings(m.t, m.t + 60);
    // Example: no row stored, seconds holding 55 readings and a new row of 60: written as given.
    // With seconds holding 70 under that row of 60 the test fails, and the next one rebuilds the
    // minute from its seconds.
    if (!stored && inSeconds <= m.summary.readings)
        return PutMinute(m); // the usual case: the whole minute in one run
    const MinuteRow merged = stored ? MinuteRow::Merged(*stored, m) : m;
    // Rebuilding needs the seconds to hold at least the merged row's readings; once they are
    // pruned (inSeconds 0) the merged row is written instead.
    if (inSeconds >= merged.summary.readings) {
        MinuteRow rebuilt;
        if (!MinuteFromSeconds(m.t, &rebuilt))
            return false;
        return PutMinute(rebuilt);
    }
    return PutMinute(merged);
}

// Finds minutes and hours whose stored rows hold fewer readings than the data beneath them and
// rebuilds them, all in one immediate transaction.
HistoryStore::Result HistoryStore::RepairFromSeconds() {
    if (!pDb) {
        Result r;
        r.status = Status::CannotWrite;
        r.detail = QStringLiteral("not open");
        return r;
    }
    int rc = sqlite3_exec(pDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return Fail(rc, QStringLiteral("cannot repair the history"));
    const auto rollback = [this](int code) {
        Result r = Fail(code, QStringLiteral("cannot repair the history"));
        sqlite3_exec(pDb, "ROLLBACK", nullptr, nullptr, nullptr);
        return r;
    };
    // Minutes whose seconds hold more readings than their row: no row at all (the run was
    // killed before the minute closed) or a row from part of the minute. One pass over the
    // seconds in key order (a GROUP BY would sort a week of rows first).
    QVector<qint64> minutes;
    // With no seconds there is nothing to rebuild minutes from, so the scan is skipped and the
    // hour query below finds nothing.
    const std::optional<qint64> oldest = OldestSecond();
    if (oldest) {
        QHash<qint64, qint64> stored;
        {
            // The minute rows from the oldest second's minute on, t → readings, so each minute met
            // in the seconds can be compared with its row.
            Statement st(pDb, "SELECT t, n FROM minutes WHERE t >= ?");
            if (!st.ok)
                return rollback(sqlite3_errcode(pDb));
            sqlite3_bind_int64(*st, 1, FloorTo(*oldest, 60));
            while ((rc = sqlite3_step(*st)) == SQLITE_ROW)
                stored.insert(sqlite3_column_int64(*st, 0), sqlite3_column_int64(*st, 1));
            if (rc != SQLITE_DONE)
                return rollback(rc);
        }
        // QC_USED_N leaves failed seconds out, as SecondsReadings does, so the totals match what a
        // rebuilt row would count.
        Statement st(pDb, "SELECT t, " QC_USED_N " FROM seconds ORDER BY t");
        if (!st.ok)
            return rollback(sqlite3_errcode(pDb));
        std::optional<qint64> minute;
        qint64 total = 0;
        const auto close = [&] {
            // A minute without a row counts as -1 readings, so it is rebuilt even when all its
            // seconds failed (total 0). A row of 30 readings over seconds totalling 60 is rebuilt;
            // a row of 60 is left alone.
            if (minute && stored.value(*minute, -1) < total)
                minutes.append(*minute);
        };
        while ((rc = sqlite3_step(*st)) == SQLITE_ROW) {
            const qint64 m = FloorTo(sqlite3_column_int64(*st, 0), 60);
            // The optional compares unequal while empty, so the first row always opens a minute.
            if (m != minute) {
                close();
                minute = m;
                total = 0;
            }
            total += sqlite3_column_int64(*st, 1);
        }
        if (rc != SQLITE_DONE)
            return rollback(rc);
        // The last minute has no following row to close it.
        close();
    }
    for (qint64 t : std::as_const(minutes)) {
        MinuteRow rebuilt;
        if (!MinuteFromSeconds(t, &rebuilt) || !PutMinute(rebuilt))
            return rollback(sqlite3_errcode(pDb));
    }
    // Hours whose minutes hold more readings than their row, from the oldest second's hour on
    // (older minutes can no longer change).
    QVector<qint64> hours;
    {
        // Sums the minutes' readings per hour, flooring negative t as FloorTo does, and keeps the
        // hours whose row is missing (NULL n from the join) or counts fewer readings.
        Statement st(pDb, "SELECT m.h FROM (SELECT t - ((t % 3600) + 3600) % 3600 AS h, sum(n) AS "
                          "total FROM minutes WHERE t >= ? GROUP BY h) AS m LEFT JOIN hours ON "
                          "hours.t = m.h WHERE hours.n IS NULL OR hours.n < m.total ORDER BY m.h");
        if (!st.ok)
            return rollback(sqlite3_errcode(pDb));
        // With no seconds the bound is the largest integer, so no minute qualifies and no hour is
        // rebuilt.
        sqlite3_bind_int64(*st, 1,
                           oldest ? FloorTo(*oldest, 3600) : std::numeric_limits<qint64>::max());
        while ((rc = sqlite3_step(*st)) == SQLITE_ROW)
            hours.append(sqlite3_column_int64(*st, 0));
        if (rc != SQLITE_DONE)
            return rollback(rc);
    }
    for (qint64 h : std::as_const(hours)) {
        if (!RebuildHours(h, h + 3600))
            return rollback(sqlite3_errcode(pDb));
    }
    rc = sqlite3_exec(pDb, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rollback(rc);
    return Result{};
}

// Deletes the seconds before t in a single statement of its own; minute and hour rows stay, so
// their figures outlive the seconds.
HistoryStore::Result HistoryStore::PruneSecondsBefore(qint64 t) {
    Statement st(pDb, "DELETE FROM seconds WHERE t < ?");
    if (!st.ok)
        return Fail(sqlite3_errcode(pDb), QStringLiteral("cannot prune the history"));
    sqlite3_bind_int64(*st, 1, t);
    const int rc = sqlite3_step(*st);
    if (rc != SQLITE_DONE)
        return Fail(rc, QStringLiteral("cannot prune the history"));
    return Result{};
}

// Returns the first row of integrity_check, "ok" for a sound file, or the connection's error when
// the check could not run.
QString HistoryStore::IntegrityCheck() {
    if (!pDb)
        return QStringLiteral("not open");
    Statement st(pDb, "PRAGMA integrity_check");
    if (!st.ok || sqlite3_step(*st) != SQLITE_ROW)
        return LastError();
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(*st, 0)));
}

// Reads the seconds in [from, to) in time order, rebuilding each WindSecond from its row; false
// when closed or when a read failed.
bool HistoryStore::ForEachSecond(qint64 from, qint64 to,
                                 const std::function<void(const WindSecond&)>& fn) {
    if (!pDb)
        return false;
    return ForEachRowInRange(pDb,
                             "SELECT t, mean, max, min, n, dir_sin, dir_cos, dir_n, qc_speed, "
                             "qc_direction, qc_reasons, failed_n FROM seconds "
                             "WHERE t >= ? AND t < ? ORDER BY t",
                             from, to, [&](sqlite3_stmt* st) {
                                 WindSecond s;
                                 s.t = sqlite3_column_int64(st, 0);
                                 s.n = sqlite3_column_int(st, 4);
                                 // The row stores the mean, so the sum is rebuilt as mean × n:
                                 // mean 4.5 over 10 readings gives 45.
                                 s.sum = sqlite3_column_double(st, 1) * s.n;
                                 s.max = sqlite3_column_double(st, 2);
                                 s.min = sqlite3_column_double(st, 3);
                                 s.dirSin = sqlite3_column_double(st, 5);
                                 s.dirCos = sqlite3_column_double(st, 6);
                                 s.dirN = sqlite3_column_int(st, 7);
                                 s.qc.speed = wind::QcFlag(sqlite3_column_int(st, 8));
                                 s.qc.direction = wind::QcFlag(sqlite3_column_int(st, 9));
                                 s.qc.reasons = quint16(sqlite3_column_int(st, 10));
                                 s.failedReadings = sqlite3_column_int(st, 11);
                                 fn(s);
                             });
}

namespace {

// Folds rows (oldest first) into buckets aligned on multiples of `bucket` seconds, so that
// panning keeps the columns steady. Means are weighted by the minutes each row stands for.
class BucketFolder {
public:
    using Bucket = HistoryStore::MinuteBucket;
    // `fn` is held by reference, so the function passed in must outlive the folder.
    BucketFolder(qint64 bucket, const std::function<void(const Bucket&)>& fn)
        : pBucket(bucket), pFn(fn) {}

    void Add(const Bucket& row, qint64 minutes) {
        // The same floor as FloorTo: with a 900 s bucket, t = 1000 belongs to the bucket at 900
        // and t = -1 to the one at -900.
        const qint64 start = row.t >= 0 ? (row.t / pBucket) * pBucket
                                        : -((-row.t + pBucket - 1) / pBucket) * pBucket;
        // Rows must come oldest first: a row of another bucket closes the open one, so a bucket
        // met again later would be emitted a second time.
        if (!pOpen || pOpen->t != start) {
            Finish();
            // The first row is copied so its meanLow and meanHigh start the extremes; the summed
            // fields are cleared, and the row is then added below like any other.
            pOpen = row;
            pOpen->t = start;
            pOpen->gust.reset();
            pOpen->lull.reset();
            pOpen->dirX = pOpen->dirY = 0.0;
            pOpen->dirN = 0;
            pOpen->readings = 0;
            pOpen->suspectSeconds = pOpen->failedSeconds = 0;
            pOpen->sums = SpeedSums{};
            pMeanSum = 0.0;
            pWeight = 0;
        }
        // Weighting by minutes makes an hour row count for the minutes it holds: means 5 over 60
        // minutes and 6 over 30 give (300 + 180) / 90 ≈ 5.33.
        pMeanSum += row.mean * minutes;
        pWeight += minutes;
        pOpen->meanLow = std::min(pOpen->meanLow, row.meanLow);
        pOpen->meanHigh = std::max(pOpen->meanHigh, row.meanHigh);
        if (row.gust)
            pOpen->gust = pOpen->gust ? std::max(*pOpen->gust, *row.gust) : *row.gust;
        if (row.lull)
            pOpen->lull = pOpen->lull ? std::min(*pOpen->lull, *row.lull) : *row.lull;
        pOpen->dirX += row.dirX;
        pOpen->dirY += row.dirY;
        pOpen->dirN += row.dirN;
        pOpen->readings += row.readings;
        pOpen->suspectSeconds += row.suspectSeconds;
        pOpen->failedSeconds += row.failedSeconds;
        // The sums stand for the whole bucket only when every row has them.
        if (pOpen->sums && row.sums)
            pOpen->sums->Add(*row.sums);
        else
            pOpen->sums.reset();
    }
    // Emits the open bucket with its weighted mean (0 without weight) and clears it; callers call
    // it once after the last row so the final bucket is not lost.
    void Finish() {
        if (!pOpen)
            return;
        pOpen->mean = pWeight > 0 ? pMeanSum / pWeight : 0.0;
        pFn(*pOpen);
        pOpen.reset();
    }
    // The weight folded into the open bucket; after Finish it keeps the last bucket's until the
    // next Add starts another.
    qint64 Weight() const { return pWeight; }

private:
    qint64 pBucket;
    const std::function<void(const Bucket&)>& pFn;
    std::optional<Bucket> pOpen;
    double pMeanSum = 0.0;
    qint64 pWeight = 0;
};

} // namespace

// Reads the minute rows in time order as one-minute buckets for BucketFolder.
bool HistoryStore::ForEachMinuteRow(qint64 from, qint64 to,
                                    const std::function<void(const MinuteBucket&)>& fn) {
    return ForEachRowInRange(pDb,
                             "SELECT t, mean, gust, lull, dir, n, suspect_seconds, "
                             "failed_seconds, good_seconds, sum_speed, sum_speed2, sum_speed3 "
                             "FROM minutes WHERE t >= ? AND t < ? ORDER BY t",
                             from, to, [&](sqlite3_stmt* st) {
                                 MinuteBucket b;
                                 b.t = sqlite3_column_int64(st, 0);
                                 // A single minute is its own lowest and highest mean.
                                 b.mean = b.meanLow = b.meanHigh = sqlite3_column_double(st, 1);
                                 b.gust = ColumnOptional(st, 2);
                                 b.lull = ColumnOptional(st, 3);
                                 // The direction in degrees becomes a unit vector (sin, cos)
                                 // counted once, so buckets add directions as vectors; a minute
                                 // without a direction adds nothing.
                                 if (const std::optional<double> dir = ColumnOptional(st, 4)) {
                                     b.dirX = std::sin(*dir * M_PI / 180.0);
                                     b.dirY = std::cos(*dir * M_PI / 180.0);
                                     b.dirN = 1;
                                 }
                                 b.readings = sqlite3_column_int64(st, 5);
                                 b.suspectSeconds = sqlite3_column_int64(st, 6);
                                 b.failedSeconds = sqlite3_column_int64(st, 7);
                                 // Sums come out in m/s whatever their stored unit, so the folder
                                 // adds like with like.
                                 b.sums = ColumnSums(st, 8, b.t >= pSumsScaledFrom);
                                 fn(b);
                             });
}

// Replaces the hour rows for [from, to) with hours folded from the minute rows; hour sums are
// stored in m/s.
bool HistoryStore::RebuildHours(qint64 from, qint64 to) {
    Statement insert(pDb, "INSERT OR REPLACE INTO hours(t, mean, mean_low, mean_high, gust, lull, "
                          "dir_x, dir_y, dir_n, minutes, n, suspect_seconds, failed_seconds, "
                          "good_seconds, sum_speed, sum_speed2, sum_speed3) "
                          "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!insert.ok)
        return false;
    bool ok = true;
    qint64 minutes = 0;
    const std::function<void(const MinuteBucket&)> write = [&](const MinuteBucket& h) {
        sqlite3_bind_int64(*insert, 1, h.t);
        sqlite3_bind_double(*insert, 2, h.mean);
        sqlite3_bind_double(*insert, 3, h.meanLow);
        sqlite3_bind_double(*insert, 4, h.meanHigh);
        BindOptional(*insert, 5, h.gust);
        BindOptional(*insert, 6, h.lull);
        sqlite3_bind_double(*insert, 7, h.dirX);
        sqlite3_bind_double(*insert, 8, h.dirY);
        sqlite3_bind_int(*insert, 9, h.dirN);
        // `minutes` is read when the folder emits an hour, which happens when the next hour's
        // first minute arrives or at Finish; it must hold that hour's count by then.
        sqlite3_bind_int64(*insert, 10, minutes);
        sqlite3_bind_int64(*insert, 11, h.readings);
        sqlite3_bind_int64(*insert, 12, h.suspectSeconds);
        sqlite3_bind_int64(*insert, 13, h.failedSeconds);
        // Hour sums are always stored unscaled (false), the unit ColumnSums reads them back in.
        BindSums(*insert, 14, h.sums, false);
        ok = ok && sqlite3_step(*insert) == SQLITE_DONE;
        sqlite3_reset(*insert);
    };
    // The hour's minute count is known only when it closes: count per hour as rows pass.
    qint64 hourOf = std::numeric_limits<qint64>::min();
    qint64 counted = 0;
    BucketFolder folder(3600, write);
    const bool read = ForEachMinuteRow(from, to, [&](const MinuteBucket& m) {
        // Order matters: the count of the hour just ended goes into `minutes` before folder.Add,
        // whose change of bucket emits that hour. Example: 60 minutes of the hour at 0, then the
        // minute at 3600: minutes = 60, then the hour at 0 is written.
        const qint64 hour = (m.t / 3600) * 3600;
        if (hour != hourOf) {
            minutes = counted;
            hourOf = hour;
            counted = 0;
        }
        ++counted;
        folder.Add(m, 1);
    });
    // The last hour is counted after the loop, then emitted by Finish.
    minutes = counted;
    folder.Finish();
    // False when either the read or any insert failed.
    return read && ok;
}

// Folds the minutes in [from, to) into buckets of `bucket` seconds, reading the hour rows instead
// when the bucket is whole hours.
bool HistoryStore::ForEachMinuteBucket(qint64 from, qint64 to, qint64 bucket,
                                       const std::function<void(const MinuteBucket&)>& fn) {
    if (!pDb)
        return false;
    // Buckets under a minute would split no row, so they are raised to one minute.
    if (bucket < 60)
        bucket = 60;
    BucketFolder folder(bucket, fn);
    // Buckets that are not whole hours, e.g. 5400 s, are folded from minute rows; a 7200 s bucket
    // folds two hour rows.
    if (bucket % 3600 != 0) {
        const bool ok =
            ForEachMinuteRow(from, to, [&](const MinuteBucket& m) { folder.Add(m, 1); });
        folder.Finish();
        return ok;
    }
    // Whole hours: the hour rows, a sixtieth of the rows to read.
    const bool ok = ForEachRowInRange(
        pDb,
        "SELECT t, mean, mean_low, mean_high, gust, lull, dir_x, dir_y, dir_n, minutes, n, "
        "suspect_seconds, failed_seconds, good_seconds, sum_speed, sum_speed2, sum_speed3 FROM "
        "hours WHERE t >= ? AND t < ? ORDER BY t",
        from, to, [&](sqlite3_stmt* st) {
            MinuteBucket h;
            h.t = sqlite3_column_int64(st, 0);
            h.mean = sqlite3_column_double(st, 1);
            h.meanLow = sqlite3_column_double(st, 2);
            h.meanHigh = sqlite3_column_double(st, 3);
            h.gust = ColumnOptional(st, 4);
            h.lull = ColumnOptional(st, 5);
            h.dirX = sqlite3_column_double(st, 6);
            h.dirY = sqlite3_column_double(st, 7);
            h.dirN = sqlite3_column_int(st, 8);
            // Column 9 is the hour's minute count, used as its weight below; hour rows are chosen
            // by their start, so from and to select whole hours.
            h.readings = sqlite3_column_int64(st, 10);
            h.suspectSeconds = sqlite3_column_int64(st, 11);
            h.failedSeconds = sqlite3_column_int64(st, 12);
            h.sums = ColumnSums(st, 13, false);
            folder.Add(h, sqlite3_column_int64(st, 9));
        });
    folder.Finish();
    return ok;
}

// Hands each minute's mean and direction in [from, to), NaN when the minute has no direction; the
// query sets no order.
bool HistoryStore::ForEachMinuteWind(qint64 from, qint64 to,
                                     const std::function<void(double, double)>& fn) {
    if (!pDb)
        return false;
    return ForEachRowInRange(pDb, "SELECT mean, dir FROM minutes WHERE t >= ? AND t < ?", from, to,
                             [&](sqlite3_stmt* st) {
                                 const double dir = sqlite3_column_type(st, 1) == SQLITE_NULL
                                                        ? std::nan("")
                                                        : sqlite3_column_double(st, 1);
                                 fn(sqlite3_column_double(st, 0), dir);
                             });
}

// Reads full minute rows in [from, to) in time order, their sums in m/s.
bool HistoryStore::ForEachMinute(qint64 from, qint64 to,
                                 const std::function<void(const MinuteRow&)>& fn) {
    if (!pDb)
        return false;
    return ForEachRowInRange(
        pDb,
        "SELECT t, mean, gust, lull, max, min, dir, steadiness, n, suspect_seconds, "
        "failed_seconds, good_seconds, sum_speed, sum_speed2, sum_speed3 FROM minutes "
        "WHERE t >= ? AND t < ? ORDER BY t",
        from, to, [&](sqlite3_stmt* st) {
            MinuteRow row;
            row.t = sqlite3_column_int64(st, 0);
            WindSummary& s = row.summary;
            s.mean = sqlite3_column_double(st, 1);
            s.gust = ColumnOptional(st, 2);
            s.lull = ColumnOptional(st, 3);
            s.max = sqlite3_column_double(st, 4);
            s.min = sqlite3_column_double(st, 5);
            s.direction = ColumnOptional(st, 6);
            s.steadiness = ColumnOptional(st, 7);
            s.readings = sqlite3_column_int(st, 8);
            row.suspectSeconds = sqlite3_column_int(st, 9);
            row.failedSeconds = sqlite3_column_int(st, 10);
            row.sums = ColumnSums(st, 11, row.t >= pSumsScaledFrom);
            fn(row);
        });
}

namespace {

// Nothing when there is no connection, the statement fails, it returns no row, or its value is
// NULL, as min(t) of an empty table is.
std::optional<qint64> Scalar(sqlite3* db, const char* sql) {
    if (!db)
        return std::nullopt;
    Statement st(db, sql);
    if (!st.ok || sqlite3_step(*st) != SQLITE_ROW || sqlite3_column_type(*st, 0) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(*st, 0);
}

} // namespace

std::optional<qint64> HistoryStore::OldestSecond() {
    return Scalar(pDb, "SELECT min(t) FROM seconds");
}

std::optional<qint64> HistoryStore::OldestMinute() {
    return Scalar(pDb, "SELECT min(t) FROM minutes");
}

// Chains job records: SHA-256 over the previous hash, a newline and the content, as lowercase hex.
// The first record hashes an empty previous hash, so its input is "\n" followed by the content.
QString HistoryStore::JobHash(const QString& prevHash, const QByteArray& content) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(prevHash.toLatin1());
    hash.addData(QByteArrayView("\n"));
    hash.addData(content);
    return QString::fromLatin1(hash.result().toHex());
}

// An id of 0 inserts a new record and writes its rowid back into row->id; any other id updates
// that record's times and content while it is still unsealed.
HistoryStore::Result HistoryStore::PutJob(JobRow* row) {
    const QString what = QStringLiteral("cannot write the job record");
    // SQLITE_MISUSE falls into Classify's default, so a closed store reports CannotWrite.
    if (!pDb)
        return Fail(SQLITE_MISUSE, what);
    const bool fresh = row->id == 0;
    Statement st(pDb, fresh ? "INSERT INTO jobs(started, ended, content) VALUES(?, ?, ?)"
                            : "UPDATE jobs SET started = ?, ended = ?, content = ? "
                              "WHERE id = ? AND hash IS NULL");
    if (!st.ok)
        return Fail(sqlite3_errcode(pDb), what);
    sqlite3_bind_int64(*st, 1, row->started);
    if (row->ended)
        sqlite3_bind_int64(*st, 2, *row->ended);
    else
        sqlite3_bind_null(*st, 2);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the content may change after the call.
    sqlite3_bind_blob(*st, 3, row->content.constData(), int(row->content.size()), SQLITE_TRANSIENT);
    if (!fresh)
        sqlite3_bind_int64(*st, 4, row->id);
    const int rc = sqlite3_step(*st);
    if (rc != SQLITE_DONE)
        return Fail(rc, what);
    if (fresh) {
        row->id = sqlite3_last_insert_rowid(pDb);
    } else if (sqlite3_changes(pDb) != 1) {
        Result r;
        r.status = Status::CannotWrite;
        r.detail = QStringLiteral("job record %1 is sealed or gone").arg(row->id);
        return r;
    }
    return Result{};
}

// Seals an unsealed record as the next link of the chain (next sequence number, the previous
// record's hash, its own hash) in one immediate transaction.
HistoryStore::Result HistoryStore::SealJob(JobRow* row) {
    const QString what = QStringLiteral("cannot seal the job record");
    if (!pDb)
        return Fail(SQLITE_MISUSE, what);
    int rc = sqlite3_exec(pDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return Fail(rc, what);
    // With a detail the status becomes CannotWrite and the detail replaces SQLite's text.
    const auto rollback = [&](int code, const QString& detail = QString()) {
        Result r = Fail(code, what);
        if (!detail.isEmpty()) {
            r.status = Status::CannotWrite;
            r.detail = detail;
        }
        sqlite3_exec(pDb, "ROLLBACK", nullptr, nullptr, nullptr);
        return r;
    };
    qint64 seq = 1;
    QString prev;
    {
        // The sealed record with the highest seq is the end of the chain.
        Statement last(pDb, "SELECT seq, hash FROM jobs WHERE seq IS NOT NULL ORDER BY seq DESC "
                            "LIMIT 1");
        if (!last.ok)
            return rollback(sqlite3_errcode(pDb));
        rc = sqlite3_step(*last);
        if (rc == SQLITE_ROW) {
            // Example: the last sealed record has seq 7, so this one gets 8 and its prev_hash is
            // record 7's hash; with none sealed it gets 1 and an empty prev_hash.
            seq = sqlite3_column_int64(*last, 0) + 1;
            prev =
                QString::fromLatin1(reinterpret_cast<const char*>(sqlite3_column_text(*last, 1)));
        } else if (rc != SQLITE_DONE) {
            return rollback(rc);
        }
    }
    // Hashes the content being sealed now, which the update below also stores, so the stored
    // content and hash agree.
    const QString hash = JobHash(prev, row->content);
    {
        Statement st(pDb, "UPDATE jobs SET ended = ?, content = ?, seq = ?, prev_hash = ?, "
                          "hash = ? WHERE id = ? AND hash IS NULL");
        if (!st.ok)
            return rollback(sqlite3_errcode(pDb));
        // A record without an end is sealed with its start as its end.
        sqlite3_bind_int64(*st, 1, row->ended.value_or(row->started));
        sqlite3_bind_blob(*st, 2, row->content.constData(), int(row->content.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(*st, 3, seq);
        const QByteArray p = prev.toLatin1(), h = hash.toLatin1();
        sqlite3_bind_text(*st, 4, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(*st, 5, h.constData(), int(h.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(*st, 6, row->id);
        rc = sqlite3_step(*st);
        if (rc != SQLITE_DONE)
            return rollback(rc);
        // `hash IS NULL` keeps a sealed record from being sealed again; zero changes rolls back
        // with that reason.
        if (sqlite3_changes(pDb) != 1)
            return rollback(SQLITE_OK,
                            QStringLiteral("job record %1 is sealed or gone").arg(row->id));
    }
    rc = sqlite3_exec(pDb, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rollback(rc);
    // The caller's row changes only after the commit, so a failed seal leaves it as it was.
    row->seq = seq;
    row->prevHash = prev;
    row->hash = hash;
    return Result{};
}

// Hands every job record in id order, sealed or not; unsealed ones have no seq and empty hashes.
bool HistoryStore::ForEachJob(const std::function<void(const JobRow&)>& fn) {
    if (!pDb)
        return false;
    Statement st(pDb, "SELECT id, started, ended, content, seq, prev_hash, hash FROM jobs "
                      "ORDER BY id");
    if (!st.ok)
        return false;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(*st)) == SQLITE_ROW) {
        JobRow row;
        row.id = sqlite3_column_int64(*st, 0);
        row.started = sqlite3_column_int64(*st, 1);
        if (sqlite3_column_type(*st, 2) != SQLITE_NULL)
            row.ended = sqlite3_column_int64(*st, 2);
        // A zero-length blob comes back as a null pointer with 0 bytes, giving empty content.
        row.content = QByteArray(static_cast<const char*>(sqlite3_column_blob(*st, 3)),
                                 sqlite3_column_bytes(*st, 3));
        if (sqlite3_column_type(*st, 4) != SQLITE_NULL)
            row.seq = sqlite3_column_int64(*st, 4);
        const auto text = [&](int i) {
            const unsigned char* t = sqlite3_column_text(*st, i);
            // NULL text, as in an unsealed record, becomes an empty string.
            return t ? QString::fromLatin1(reinterpret_cast<const char*>(t)) : QString();
        };
        row.prevHash = text(5);
        row.hash = text(6);
        fn(row);
    }
    return rc == SQLITE_DONE;
}
