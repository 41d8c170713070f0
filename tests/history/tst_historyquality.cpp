// SPDX-License-Identifier: GPL-3.0-or-later
// The history and the station's quality verdicts, with real files: failed seconds stay out of
// every figure (minutes, hours, records, charts, rose) while their rows keep the flags, suspect
// seconds count and are marked, minute rows keep the counts and the sums of the good seconds,
// and a file of the first format (written here by Python's sqlite3 with that release's schema)
// is upgraded in place without losing a row, while a newer file is refused and left untouched.
#include "history/HistoryAggregator.h"
#include "history/HistoryQuery.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"

#include <QCryptographicHash>
#include <QtTest>

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace {

using wind::QcFlag;

constexpr qint64 kEnd = std::numeric_limits<qint64>::max();

// A second of five readings at `speed` from 250°.
WindSecond Second(qint64 t, double speed, QcFlag flag = QcFlag::Pass, quint16 reasons = 0) {
    WindSecond s;
    s.t = t;
    for (int i = 0; i < 5; ++i)
        s.Add(speed, 250);
    s.qc.speed = flag;
    s.qc.reasons = reasons;
    return s;
}

// Steady 2.2 m/s with one spike second (a 5 ms rotor period: 224 m/s, failed) every ten
// seconds, for `seconds` seconds ending at `end` (exclusive).
QVector<WindSecond> SpikyWind(qint64 end, qint64 seconds) {
    QVector<WindSecond> out;
    for (qint64 t = end - seconds; t < end; ++t)
        out << (t % 10 == 3 ? Second(t, 224.0, QcFlag::Fail, wind::QcSpike) : Second(t, 2.2));
    return out;
}

bool WriteThroughRecorder(const QString& path, const QVector<WindSecond>& seconds) {
    HistoryRecorder recorder(path);
    recorder.Start();
    // A minute at a time, as the recorder's timer would (the writer keeps a bounded backlog).
    QSignalSpy flushed(&recorder, &HistoryRecorder::flushed);
    for (int i = 0; i < seconds.size(); ++i) {
        recorder.AddSecond(seconds.at(i));
        if (i % 60 == 59 || i + 1 == seconds.size()) {
            recorder.FlushNow();
            if (!flushed.wait(10000))
                return false;
        }
    }
    return true;
} // the recorder's end hands over the open minute

// Every row of `table` (the columns of the first format), as text, in key order.
QStringList Rows(const QString& path, const char* table, const char* columns) {
    sqlite3* db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("cannot open")};
    }
    const QByteArray sql = QByteArray("SELECT ") + columns + " FROM " + table + " ORDER BY t";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                // Doubles to all their digits: a value that changed by a bit shows.
                row << (sqlite3_column_type(st, i) == SQLITE_NULL ? QStringLiteral("NULL")
                        : sqlite3_column_type(st, i) == SQLITE_FLOAT
                            ? QString::number(sqlite3_column_double(st, i), 'g', 17)
                            : QString::number(sqlite3_column_int64(st, i)));
            }
            rows << row.join(QLatin1Char('|'));
        }
    } else {
        rows << QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

QString Scalar(const QString& path, const char* sql) {
    const QStringList rows = Rows(path, "(SELECT 0 AS t)", sql);
    return rows.value(0);
}

bool Exec(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The first format's three tables, column by column, as they stand in the file.
const char* const kSecondsColumns = "t, mean, max, min, n, dir_sin, dir_cos, dir_n";
const char* const kMinutesColumns = "t, mean, gust, lull, max, min, dir, steadiness, n";
const char* const kHoursColumns =
    "t, mean, mean_low, mean_high, gust, lull, dir_x, dir_y, dir_n, minutes, n";
// The second format's (flags, counts and sums), as they stand in the file.
const char* const kSecondsColumns1 = "t, mean, max, min, n, dir_sin, dir_cos, dir_n, qc_speed, "
                                     "qc_direction, qc_reasons, failed_n";
const char* const kMinutesColumns1 = "t, mean, gust, lull, max, min, dir, steadiness, n, "
                                     "suspect_seconds, failed_seconds, good_seconds, sum_speed, "
                                     "sum_speed2, sum_speed3";
const char* const kHoursColumns1 =
    "t, mean, mean_low, mean_high, gust, lull, dir_x, dir_y, dir_n, minutes, n, "
    "suspect_seconds, failed_seconds, good_seconds, sum_speed, sum_speed2, sum_speed3";

QByteArray FileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TstHistoryQuality : public QObject {
    Q_OBJECT
private slots:
    void spikesStayOutOfEveryFigure_data();
    void spikesStayOutOfEveryFigure();
    void spikesKeepTheirFlagsAndCounts();
    void suspectSecondsCountAndAreMarked();
    void minuteWaitsForItsLastSeconds();
    void upgradesTheFirstFormatInPlace();
    void upgradesTheSecondFormatInPlace();
    void failedUpgradeLeavesTheOldFile();
    void refusesANewerFile();
    void upgradeAddsTheJobsTable();

private:
    // A previous-release file written by Python's sqlite3 (the first format by default); rows
    // end at `end`.
    bool PreviousRelease(const QString& path, qint64 end,
                         const char* script = PREVIOUS_HISTORY_SCRIPT);
    QTemporaryDir pDir;
    QString Fresh(const QString& name) {
        QDir().mkpath(pDir.filePath(name));
        return pDir.filePath(name + "/history.sqlite");
    }
};

bool TstHistoryQuality::PreviousRelease(const QString& path, qint64 end, const char* script) {
    QProcess python;
    python.start(QStringLiteral(HISTORY_PYTHON),
                 {QString::fromLocal8Bit(script), path, QString::number(end)});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return false;
    }
    return true;
}

void TstHistoryQuality::spikesStayOutOfEveryFigure_data() {
    QTest::addColumn<qint64>("span");
    QTest::addColumn<bool>("fromMinutes");
    QTest::newRow("10 minutes from the seconds") << qint64(600) << false;
    QTest::newRow("3 hours from the seconds") << qint64(3 * 3600) << false;
    QTest::newRow("a week from the minute rows") << qint64(7 * 86400) << true;
}

void TstHistoryQuality::spikesStayOutOfEveryFigure() {
    QFETCH(qint64, span);
    QFETCH(bool, fromMinutes);
    // Three hours up to two minutes ago: a one-minute bucket's end is in the past.
    const qint64 end = (QDateTime::currentSecsSinceEpoch() / 60 - 2) * 60;
    const QString path = Fresh(QStringLiteral("spikes%1").arg(span));
    QVERIFY(WriteThroughRecorder(path, SpikyWind(end, 3 * 3600)));

    // The chart and the CSV: every sample at 2.2 m/s; the spikes counted, never drawn.
    HistoryQuery query(path);
    const ChartSeries series = query.Series(end - span, end, 900);
    QCOMPARE(series.fromMinutes, fromMinutes);
    QVERIFY(!series.samples.isEmpty());
    qint64 failed = 0;
    for (const ChartSample& s : series.samples) {
        QVERIFY2(std::abs(s.mean - 2.2) < 1e-9 && s.meanHigh < 2.2 + 1e-9,
                 qPrintable(QString::number(s.meanHigh)));
        QVERIFY(!s.gust || std::abs(*s.gust - 2.2) < 1e-9);
        QVERIFY(!s.lull || std::abs(*s.lull - 2.2) < 1e-9);
        QCOMPARE(s.suspectSeconds, 0);
        failed += s.failedSeconds;
    }
    for (const ChartSample& s : series.unusable)
        failed += s.failedSeconds;
    QCOMPARE(failed, std::min<qint64>(span, 3 * 3600) / 10);

    // The records' material: the best gust and 1-minute mean of the hours and minutes.
    HistoryStore store;
    QVERIFY(store.Open(path, false, false).Ok());
    for (qint64 bucket : {qint64(60), qint64(3600)}) {
        double gust = 0, mean = 0;
        QVERIFY(
            store.ForEachMinuteBucket(0, kEnd, bucket, [&](const HistoryStore::MinuteBucket& b) {
                gust = std::max(gust, b.gust.value_or(0.0));
                mean = std::max(mean, b.meanHigh);
            }));
        QVERIFY2(std::abs(gust - 2.2) < 1e-9, qPrintable(QString::number(gust)));
        QVERIFY2(std::abs(mean - 2.2) < 1e-9, qPrintable(QString::number(mean)));
    }

    // The rose: every second or minute in the class of 2.2 m/s.
    WindRoseBins bins;
    query.Rose(end - span, end, bins);
    QVERIFY(bins.Total() > 0);
    int classOf22 = 0;
    while (classOf22 + 1 < bins.Classes() && bins.Edge(classOf22 + 1) <= 2.2)
        ++classOf22;
    const int wsw = WindRoseBins::SectorOf(250);
    QCOMPARE(bins.Count(wsw, classOf22), bins.Total());
}

void TstHistoryQuality::spikesKeepTheirFlagsAndCounts() {
    const qint64 end = (QDateTime::currentSecsSinceEpoch() / 3600 - 1) * 3600;
    const QString path = Fresh("counts");
    QVERIFY(WriteThroughRecorder(path, SpikyWind(end, 3600)));
    HistoryStore store;
    QVERIFY(store.Open(path, false, false).Ok());
    // Seconds rows keep what the board said and the verdict.
    int spikes = 0;
    QVERIFY(store.ForEachSecond(0, kEnd, [&](const WindSecond& s) {
        if (s.qc.speed == QcFlag::Fail) {
            ++spikes;
            QCOMPARE(s.qc.reasons, quint16(wind::QcSpike));
            QCOMPARE(s.Mean(), 224.0);
        }
    }));
    QCOMPARE(spikes, 360);
    // Each minute: 6 failed, 54 good seconds with their sums; the hour: their sums.
    int minutes = 0;
    QVERIFY(store.ForEachMinuteBucket(0, kEnd, 60, [&](const HistoryStore::MinuteBucket& m) {
        ++minutes;
        QCOMPARE(m.failedSeconds, qint64(6));
        QCOMPARE(m.suspectSeconds, qint64(0));
        QCOMPARE(m.readings, qint64(54 * 5));
        QVERIFY(m.sums);
        QCOMPARE(m.sums->seconds, qint64(54));
        QVERIFY(std::abs(m.sums->sum - 54 * 2.2) < 1e-9);
        QVERIFY(std::abs(m.sums->sum2 - 54 * 2.2 * 2.2) < 1e-9);
        QVERIFY(std::abs(m.sums->sum3 - 54 * 2.2 * 2.2 * 2.2) < 1e-9);
        QVERIFY(*m.sums->StandardDeviation() < 1e-6);
    }));
    QCOMPARE(minutes, 60);
    int hours = 0;
    QVERIFY(store.ForEachMinuteBucket(0, kEnd, 3600, [&](const HistoryStore::MinuteBucket& h) {
        ++hours;
        QCOMPARE(h.failedSeconds, qint64(360));
        QVERIFY(h.sums);
        QCOMPARE(h.sums->seconds, qint64(3240));
    }));
    QCOMPARE(hours, 1);
}

void TstHistoryQuality::suspectSecondsCountAndAreMarked() {
    // A minute of 4 m/s with a step to 8 m/s for five seconds, judged suspect: counted in the
    // figures (the gust is 8) and marked in the minute and the chart.
    const qint64 end = (QDateTime::currentSecsSinceEpoch() / 60 - 2) * 60;
    QVector<WindSecond> seconds;
    for (qint64 t = end - 60; t < end; ++t) {
        const bool step = t >= end - 30 && t < end - 25;
        seconds << (step ? Second(t, 8.0, QcFlag::Suspect, wind::QcStep) : Second(t, 4.0));
    }
    const QString path = Fresh("suspect");
    QVERIFY(WriteThroughRecorder(path, seconds));
    HistoryStore store;
    QVERIFY(store.Open(path, false, false).Ok());
    int rows = 0;
    QVERIFY(store.ForEachMinuteBucket(0, kEnd, 60, [&](const HistoryStore::MinuteBucket& m) {
        ++rows;
        QCOMPARE(m.suspectSeconds, qint64(5));
        QCOMPARE(m.failedSeconds, qint64(0));
        QVERIFY(std::abs(*m.gust - 8.0) < 1e-9);
        QVERIFY(std::abs(m.mean - (55 * 4.0 + 5 * 8.0) / 60) < 1e-9);
        QCOMPARE(m.sums->seconds, qint64(60));
    }));
    QCOMPARE(rows, 1);
    HistoryQuery query(path);
    const ChartSeries series = query.Series(end - 60, end, 60);
    int suspect = 0;
    for (const ChartSample& s : series.samples) {
        suspect += s.suspectSeconds;
        QCOMPARE(s.suspectSeconds, s.t >= end - 30 && s.t < end - 25 ? 1 : 0);
    }
    QCOMPARE(suspect, 5);
}

void TstHistoryQuality::minuteWaitsForItsLastSeconds() {
    // The station hands a second over once the next can tell a spike: the minute's row waits
    // a moment past its end for its last seconds, and then holds all sixty.
    HistoryAggregator aggregator;
    const qint64 m = 1800000000 / 60 * 60;
    for (qint64 t = m; t < m + 59; ++t)
        aggregator.AddSecond(Second(t, 3.0));
    aggregator.CloseBefore((m + 61) * 1000);
    QCOMPARE(aggregator.Take().minutes.size(), 0);
    aggregator.AddSecond(Second(m + 59, 3.0));
    aggregator.CloseBefore((m + 60) * 1000 + HistoryAggregator::HandOverDelayMs);
    const HistoryBatch batch = aggregator.Take();
    QCOMPARE(batch.minutes.size(), 1);
    QCOMPARE(batch.minutes.first().summary.secondsWithReadings, 60);

    // Later than the delay, a second reopens its minute: the row for that part holds it alone
    // (the store merges it into the row written without it), not the seconds kept beside it.
    const qint64 next = m + 60;
    for (qint64 t = next; t < next + 59; ++t)
        aggregator.AddSecond(Second(t, 3.0));
    aggregator.CloseBefore((next + 60) * 1000 + HistoryAggregator::HandOverDelayMs);
    QCOMPARE(aggregator.Take().minutes.size(), 1);
    aggregator.AddSecond(Second(next + 59, 3.0));
    aggregator.CloseBefore((next + 120) * 1000 + HistoryAggregator::HandOverDelayMs);
    const HistoryBatch late = aggregator.Take();
    QCOMPARE(late.minutes.size(), 1);
    QCOMPARE(late.minutes.first().summary.secondsWithReadings, 1);
}

void TstHistoryQuality::upgradesTheFirstFormatInPlace() {
    const qint64 end = 1765584000; // 2025-12-13 00:00 UTC
    const QString path = Fresh("upgrade");
    QVERIFY(PreviousRelease(path, end));
    QCOMPARE(Scalar(path, "(SELECT user_version FROM pragma_user_version)"), QString("0"));
    const QStringList seconds = Rows(path, "seconds", kSecondsColumns);
    const QStringList minutes = Rows(path, "minutes", kMinutesColumns);
    const QStringList hours = Rows(path, "hours", kHoursColumns);
    QCOMPARE(seconds.size(), 7200);
    QCOMPARE(minutes.size(), 3 * 1440 - 60);
    QCOMPARE(hours.size(), 3 * 24 - 1);
    // What the charts read before: a reader waits for the writer to upgrade the file.
    HistoryStore reader;
    QCOMPARE(reader.Open(path, false, false).status, HistoryStore::Status::TooOld);
    QVERIFY(!reader.IsOpen());

    // The writer's first open upgrades it, in place.
    {
        HistoryStore writer;
        const HistoryStore::Result r = writer.Open(path, true, true);
        QVERIFY2(r.Ok(), qPrintable(r.detail));
    }
    QCOMPARE(Scalar(path, "(SELECT user_version FROM pragma_user_version)"),
             QString::number(HistoryStore::FormatVersion));
    QCOMPARE(Rows(path, "seconds", kSecondsColumns), seconds);
    QCOMPARE(Rows(path, "minutes", kMinutesColumns), minutes);
    QCOMPARE(Rows(path, "hours", kHoursColumns), hours);
    // The old seconds were never judged; the minutes with their seconds at hand got their
    // sums from them, the older ones say "unknown", and so do the hours.
    QCOMPARE(Scalar(path, "(SELECT count(*) FROM seconds WHERE qc_speed = 2 AND "
                          "qc_direction = 2 AND qc_reasons = 0 AND failed_n = 0)"),
             QString("7200"));
    QCOMPARE(Scalar(path, "(SELECT count(*) FROM minutes WHERE good_seconds IS NOT NULL)"),
             QString("120"));
    QCOMPARE(Scalar(path, "(SELECT count(*) FROM hours WHERE good_seconds IS NOT NULL)"),
             QString("2"));
    QCOMPARE(Scalar(path, "(SELECT count(*) FROM minutes WHERE suspect_seconds + "
                          "failed_seconds > 0)"),
             QString("0"));

    // And through the store: each second and minute reads as it was written.
    QVERIFY(reader.Open(path, false, true).Ok());
    int read = 0;
    QVERIFY(reader.ForEachSecond(0, kEnd, [&](const WindSecond& s) {
        QCOMPARE(s.qc.speed, QcFlag::NotEvaluated);
        QCOMPARE(s.n, 5);
        ++read;
    }));
    QCOMPARE(read, 7200);
    qint64 known = 0;
    QVERIFY(
        reader.ForEachMinuteBucket(end - 7200, end, 60, [&](const HistoryStore::MinuteBucket& m) {
            QVERIFY(m.sums);
            QCOMPARE(m.sums->seconds, qint64(60));
            known += m.sums->seconds;
        }));
    QCOMPARE(known, qint64(7200));
}

// A file of the format with flags and sums in m/s (written by Python's sqlite3 with that
// release's schema): every row stays as it was, its sums read as they were; minutes written
// after the upgrade keep theirs in thousandths as whole numbers.
void TstHistoryQuality::upgradesTheSecondFormatInPlace() {
    const qint64 end = 1765584000; // 2025-12-13 00:00 UTC
    const QString path = Fresh("upgrade1");
    QVERIFY(PreviousRelease(path, end, FORMAT1_HISTORY_SCRIPT));
    QCOMPARE(Scalar(path, "(SELECT user_version FROM pragma_user_version)"), QString("1"));
    const char* const minuteColumns = kMinutesColumns1;
    const char* const hourColumns = kHoursColumns1;
    const char* const secondColumns = kSecondsColumns1;
    const QStringList seconds = Rows(path, "seconds", secondColumns);
    const QStringList minutes = Rows(path, "minutes", minuteColumns);
    const QStringList hours = Rows(path, "hours", hourColumns);
    QCOMPARE(minutes.size(), 2 * 1440);
    HistoryStore reader;
    QCOMPARE(reader.Open(path, false, false).status, HistoryStore::Status::TooOld);

    HistoryStore writer;
    const HistoryStore::Result r = writer.Open(path, true, true);
    QVERIFY2(r.Ok(), qPrintable(r.detail));
    QCOMPARE(Scalar(path, "(SELECT user_version FROM pragma_user_version)"),
             QString::number(HistoryStore::FormatVersion));
    QCOMPARE(Rows(path, "seconds", secondColumns), seconds);
    QCOMPARE(Rows(path, "minutes", minuteColumns), minutes);
    QCOMPARE(Rows(path, "hours", hourColumns), hours);

    // Through the store, an old minute's sums are the stored ones, to the bit.
    const QString stored = Scalar(path, "(SELECT sum_speed2 FROM minutes WHERE t = 1765497600)");
    double sum2 = 0;
    QVERIFY(writer.ForEachMinute(1765497600, 1765497660,
                                 [&](const MinuteRow& m) { sum2 = m.sums->sum2; }));
    QCOMPARE(QString::number(sum2, 'g', 17), stored);

    // A new minute: its sums kept as whole thousandths, read back within half of one.
    QVector<WindSecond> wind;
    for (qint64 t = end; t < end + 60; ++t)
        wind << Second(t, 2.345);
    HistoryBatch batch;
    batch.seconds = wind;
    batch.minutes << MinuteRow::Of(end, wind);
    QVERIFY(writer.Write(batch).Ok());
    QCOMPARE(Rows(path, "minutes WHERE t = 1765584000", "sum_speed, sum_speed2, sum_speed3"),
             QStringList{"140700|329942|773713"});
    std::optional<SpeedSums> sums;
    QVERIFY(writer.ForEachMinute(end, end + 60, [&](const MinuteRow& m) { sums = m.sums; }));
    QVERIFY(sums);
    QVERIFY(std::abs(sums->sum - 60 * 2.345) < 5e-4);
    QVERIFY(std::abs(sums->sum2 - 60 * 2.345 * 2.345) < 5e-4);
    QVERIFY(std::abs(sums->sum3 - 60 * 2.345 * 2.345 * 2.345) < 5e-4);
    // Its hour sums it in m/s, with the hour's other minutes (none: a new hour).
    QVERIFY(
        writer.ForEachMinuteBucket(end, end + 3600, 3600, [&](const HistoryStore::MinuteBucket& h) {
            QVERIFY(h.sums);
            QVERIFY(std::abs(h.sums->sum - 140.7) < 5e-4);
        }));
}

void TstHistoryQuality::failedUpgradeLeavesTheOldFile() {
    // An upgrade that fails part-way (here the hours table already has one of the new columns,
    // so its ALTER fails after those of the seconds and minutes ran) is rolled back whole.
    const QString path = Fresh("halfway");
    QVERIFY(PreviousRelease(path, 1765584000));
    QVERIFY(Exec(path, "ALTER TABLE hours ADD COLUMN sum_speed3 REAL"));
    const QStringList seconds = Rows(path, "seconds", kSecondsColumns);
    const QStringList minutes = Rows(path, "minutes", kMinutesColumns);
    HistoryStore writer;
    QVERIFY(!writer.Open(path, true, false).Ok());
    QVERIFY(!writer.IsOpen());
    QCOMPARE(Scalar(path, "(SELECT user_version FROM pragma_user_version)"), QString("0"));
    QCOMPARE(Scalar(path, "(SELECT count(*) FROM pragma_table_info('seconds'))"), QString("8"));
    QCOMPARE(Rows(path, "seconds", kSecondsColumns), seconds);
    QCOMPARE(Rows(path, "minutes", kMinutesColumns), minutes);
}

void TstHistoryQuality::refusesANewerFile() {
    const QString path = Fresh("newer");
    QVERIFY(PreviousRelease(path, 1765584000));
    QVERIFY(Exec(path, "PRAGMA user_version = 7"));
    const QByteArray before = FileHash(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    const QStringList files = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);

    HistoryStore store;
    const HistoryStore::Result r = store.Open(path, false, false);
    QCOMPARE(r.status, HistoryStore::Status::TooNew);
    QVERIFY(r.detail.contains("format 7"));
    QCOMPARE(HistoryQuery(path).Series(1765584000 - 3600, 1765584000, 100).samples.size(), 0);
    {
        HistoryRecorder recorder(path);
        QSignalSpy messages(&recorder, &HistoryRecorder::message);
        recorder.Start();
        QTRY_VERIFY(!messages.isEmpty());
        const QString text = messages.first().at(0).toString();
        QVERIFY2(text.contains("written by a newer version of Ventaro") &&
                     text.contains("left untouched"),
                 qPrintable(text));
        QCOMPARE(messages.first().at(1).value<StationMessage::Kind>(), StationMessage::Kind::Error);
        QTRY_VERIFY(recorder.Paused());
        // Seconds that arrive meanwhile are not written, and nothing more is said.
        for (const WindSecond& s : SpikyWind(QDateTime::currentSecsSinceEpoch() - 120, 120))
            recorder.AddSecond(s);
        QSignalSpy flushed(&recorder, &HistoryRecorder::flushed);
        recorder.FlushNow();
        QVERIFY(flushed.wait(10000));
        QCOMPARE(messages.size(), 1);
    }
    QCOMPARE(FileHash(path), before);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
    QStringList after = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);
    after.removeAll("history.sqlite.lock");
    after.removeAll("history.sqlite-wal");
    after.removeAll("history.sqlite-shm");
    QCOMPARE(after, files);
}

// The format with quality flags and without job records: the writer adds the jobs' table and
// leaves every row of the three others as it was; a reader refuses the file until then.
void TstHistoryQuality::upgradeAddsTheJobsTable() {
    const qint64 end = 1765584000;
    const QString path = Fresh("format1");
    QVERIFY(PreviousRelease(path, end, FORMAT1_MIXED_HISTORY_SCRIPT));
    QCOMPARE(Scalar(path, "(SELECT user_version FROM pragma_user_version)"), QString("1"));
    const char* const secondsColumns = kSecondsColumns1;
    const char* const minutesColumns = kMinutesColumns1;
    const char* const hoursColumns = kHoursColumns1;
    const QStringList seconds = Rows(path, "seconds", secondsColumns);
    const QStringList minutes = Rows(path, "minutes", minutesColumns);
    const QStringList hours = Rows(path, "hours", hoursColumns);
    QCOMPARE(seconds.size(), 3600);
    QCOMPARE(minutes.size(), 2 * 1440);
    QCOMPARE(hours.size(), 48);
    HistoryStore reader;
    QCOMPARE(reader.Open(path, false, false).status, HistoryStore::Status::TooOld);
    {
        HistoryStore writer;
        const HistoryStore::Result r = writer.Open(path, true, true);
        QVERIFY2(r.Ok(), qPrintable(r.detail));
    }
    QCOMPARE(Scalar(path, "(SELECT user_version FROM pragma_user_version)"),
             QString::number(HistoryStore::FormatVersion));
    QCOMPARE(Rows(path, "seconds", secondsColumns), seconds);
    QCOMPARE(Rows(path, "minutes", minutesColumns), minutes);
    QCOMPARE(Rows(path, "hours", hoursColumns), hours);
    QCOMPARE(Scalar(path, "(SELECT count(*) FROM jobs)"), QString("0"));
    // The upgraded file takes job records.
    HistoryStore writer;
    QVERIFY(writer.Open(path, true, false).Ok());
    HistoryStore::JobRow job;
    job.started = end;
    job.content = "{}";
    QVERIFY(writer.PutJob(&job).Ok());
    QVERIFY(writer.SealJob(&job).Ok());
    QCOMPARE(job.seq, std::optional<qint64>(1));
    QVERIFY(reader.Open(path, false, false).Ok());
    int jobs = 0;
    QVERIFY(reader.ForEachJob([&](const HistoryStore::JobRow& row) {
        QCOMPARE(row.hash, HistoryStore::JobHash(QString(), "{}"));
        ++jobs;
    }));
    QCOMPARE(jobs, 1);
}

QTEST_GUILESS_MAIN(TstHistoryQuality)
#include "tst_historyquality.moc"
