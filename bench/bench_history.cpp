// SPDX-License-Identifier: GPL-3.0-or-later
// History: from the store to a painted chart for a day of seconds (86,400 rows) and a year of
// minutes (525,600 rows, less the generator's gaps), and the wind rose over 30 days, on the
// offscreen platform with a one-year generated store, and the upgrade of such a year written
// in the first format. Peak resident memory is reported as a counter.
#include "HistoryGenerator.h"
#include "history/HistoryQuery.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "ui/history/SpeedChart.h"
#include "ui/history/WindRoseView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

QString gPath;
qint64 gNow = 0;

double StatusMb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}

double PeakResidentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}

void QueryAndDraw(benchmark::State& state, qint64 span) {
    HistoryQuery query(gPath);
    SpeedChart chart;
    chart.resize(1000, 300);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    qint64 samples = 0;
    for (auto _ : state) {
        const ChartSeries series = query.Series(gNow - span, gNow, chart.Plot().width());
        chart.SetView(gNow - span, gNow);
        chart.SetSeries(series);
        chart.render(&image);
        samples = series.samples.size();
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["samples"] = double(samples);
    state.counters["peak_rss_mb"] = PeakResidentMb();
}

void BM_DayOfSecondsToChart(benchmark::State& state) {
    QueryAndDraw(state, 86400);
}
BENCHMARK(BM_DayOfSecondsToChart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_YearOfMinutesToChart(benchmark::State& state) {
    QueryAndDraw(state, 365 * 86400);
}
BENCHMARK(BM_YearOfMinutesToChart)->Unit(benchmark::kMillisecond)->UseRealTime();

void RoseOf(benchmark::State& state, qint64 span) {
    HistoryQuery query(gPath);
    WindRoseView rose;
    rose.resize(320, 380);
    QImage image(rose.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        WindRoseBins bins;
        query.Rose(gNow - span, gNow, bins);
        rose.SetBins(bins);
        rose.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_RoseOf30Days(benchmark::State& state) {
    RoseOf(state, 30 * 86400);
}
BENCHMARK(BM_RoseOf30Days)->Unit(benchmark::kMillisecond)->UseRealTime();

// Not a target: what a year's rose costs when the window opens on a year (its minute rows).
void BM_RoseOfAYear(benchmark::State& state) {
    RoseOf(state, 365 * 86400);
}
BENCHMARK(BM_RoseOfAYear)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a writer's first open costs beyond the open itself: the pass over the seconds rows (a
// week of them in the generated store) that finds minutes left short by a killed run, and
// the hours of that week. The generated store is consistent, so this is the check alone.
void BM_RepairAtOpen(benchmark::State& state) {
    for (auto _ : state) {
        HistoryStore store;
        if (!store.Open(gPath, false, false).Ok() || !store.RepairFromSeconds().Ok()) {
            state.SkipWithError("cannot open or repair the store");
            break;
        }
    }
}
BENCHMARK(BM_RepairAtOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// A year of history written by the release before quality flags (its tables as it made them,
// filled from the generated year: 509,400 minute rows, a week of seconds) upgraded by a
// writer's open: the added columns, and the sums of the minutes and hours whose seconds are
// kept. Each iteration upgrades a fresh copy.
bool MakeFirstFormatCopy(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const QByteArray sql =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE seconds(t INTEGER PRIMARY KEY, mean REAL NOT NULL, max REAL NOT NULL,"
        " min REAL NOT NULL, n INTEGER NOT NULL, dir_sin REAL NOT NULL, dir_cos REAL NOT NULL,"
        " dir_n INTEGER NOT NULL);"
        "CREATE TABLE minutes(t INTEGER PRIMARY KEY, mean REAL NOT NULL, gust REAL,"
        " lull REAL, max REAL NOT NULL, min REAL NOT NULL, dir REAL, steadiness REAL,"
        " n INTEGER NOT NULL);"
        "CREATE TABLE hours(t INTEGER PRIMARY KEY, mean REAL NOT NULL,"
        " mean_low REAL NOT NULL, mean_high REAL NOT NULL, gust REAL, lull REAL,"
        " dir_x REAL NOT NULL, dir_y REAL NOT NULL, dir_n INTEGER NOT NULL,"
        " minutes INTEGER NOT NULL, n INTEGER NOT NULL);"
        "ATTACH '" +
        QFile::encodeName(gPath) +
        "' AS year;"
        "BEGIN;"
        "INSERT INTO seconds SELECT t, mean, max, min, n, dir_sin, dir_cos, dir_n"
        " FROM year.seconds;"
        "INSERT INTO minutes SELECT t, mean, gust, lull, max, min, dir, steadiness, n"
        " FROM year.minutes;"
        "INSERT INTO hours SELECT t, mean, mean_low, mean_high, gust, lull, dir_x, dir_y,"
        " dir_n, minutes, n FROM year.hours;"
        "COMMIT; DETACH year;";
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

void BM_UpgradeAYear(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("first-format.sqlite"));
    for (auto _ : state) {
        state.PauseTiming();
        if (!MakeFirstFormatCopy(path)) {
            state.SkipWithError("cannot write the first-format copy");
            break;
        }
        state.ResumeTiming();
        HistoryStore store;
        const HistoryStore::Result r = store.Open(path, true, false);
        if (!r.Ok()) {
            state.SkipWithError(qPrintable(r.detail));
            break;
        }
    }
    state.counters["file_mb"] = QFileInfo(path).size() / 1048576.0;
}
BENCHMARK(BM_UpgradeAYear)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// What recording costs in resident memory with the window closed: a recorder fed two hours of
// readings at 5 a second (its writer thread writing them), against the process before it.
void BM_RecorderResidentMemory(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        const double before = StatusMb("VmRSS:");
        {
            HistoryRecorder recorder(dir.filePath(QStringLiteral("history.sqlite")));
            recorder.Start();
            const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-7200);
            for (int s = 0; s < 7200; ++s) {
                for (int i = 0; i < 5; ++i)
                    recorder.Add(start.addMSecs(s * 1000LL + i * 200), 4.0 + (s % 7), s % 360);
                if (s % 60 == 59) {
                    recorder.FlushNow();
                    QCoreApplication::processEvents();
                }
            }
            recorder.FlushNow();
            QCoreApplication::processEvents();
            state.counters["rss_growth_mb"] = StatusMb("VmRSS:") - before;
        }
    }
}
BENCHMARK(BM_RecorderResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    gPath = dir.filePath(QStringLiteral("history.sqlite"));
    gNow = QDateTime::currentSecsSinceEpoch();
    HistoryGeneratorOptions options;
    options.end = gNow;
    const HistoryGeneratorResult made = GenerateHistory(gPath, options);
    if (!made.error.isEmpty()) {
        fprintf(stderr, "bench_history: %s\n", qPrintable(made.error));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
