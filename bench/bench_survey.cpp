// SPDX-License-Identifier: GPL-3.0-or-later
// The wind survey over a year of minute rows (a generated one-year store, with the sums of its
// seconds): reading the 10-minute records, making the report (recovery, both Weibull fits,
// turbulence, the rose, a power curve's energy), both together as the History window's Survey
// page and /api/v1/survey do, and the PDF report. Peak resident memory as a counter.
#include "HistoryGenerator.h"
#include "history/SurveyQuery.h"
#include "history/SurveyReport.h"
#include "history/SurveySettings.h"
#include "ui/history/SurveyPdf.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace {

QString gPath;
qint64 gNow = 0;
qint64 gFrom = 0;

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

SurveyOptions Options() {
    SurveyOptions o;
    o.measurementHeight = 10.0;
    o.hubHeight = 24.0;
    o.elevation = 300.0;
    o.powerCurve = *PowerCurveFromPairs(
        QStringLiteral("3,0;4,0.3;5,0.8;6,1.5;7,2.4;8,3.6;9,5;10,6.6;11,8.2;12,9.4;13,10;25,10"),
        nullptr);
    return o;
}

void BM_SurveyRecordsYear(benchmark::State& state) {
    SurveyQuery query(gPath);
    qint64 records = 0;
    for (auto _ : state) {
        const auto r = query.Records(gFrom, gNow, gNow);
        records = r ? r->size() : 0;
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = double(records);
}
BENCHMARK(BM_SurveyRecordsYear)->Unit(benchmark::kMillisecond);

void BM_SurveyReportYear(benchmark::State& state) {
    const QVector<TenMinuteRecord> records = *SurveyQuery(gPath).Records(gFrom, gNow, gNow);
    const SurveyOptions o = Options();
    for (auto _ : state) {
        const SurveyReport r = MakeSurvey(records, gFrom, gNow, gNow, o);
        benchmark::DoNotOptimize(r.mle);
    }
}
BENCHMARK(BM_SurveyReportYear)->Unit(benchmark::kMillisecond);

// What a user waits for: the year read and surveyed.
void BM_SurveyYear(benchmark::State& state) {
    SurveyQuery query(gPath);
    const SurveyOptions o = Options();
    double k = 0.0;
    for (auto _ : state) {
        const QVector<TenMinuteRecord> records = *query.Records(gFrom, gNow, gNow);
        const SurveyReport r = MakeSurvey(records, gFrom, gNow, gNow, o);
        k = r.mle ? r.mle->k : 0.0;
    }
    state.counters["k"] = k;
    state.counters["peak_rss_mb"] = PeakResidentMb();
}
BENCHMARK(BM_SurveyYear)->Unit(benchmark::kMillisecond);

void BM_SurveyPdfYear(benchmark::State& state) {
    const QVector<TenMinuteRecord> records = *SurveyQuery(gPath).Records(gFrom, gNow, gNow);
    const SurveyReport r = MakeSurvey(records, gFrom, gNow, gNow, Options());
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = SurveyPdf::Make(r, QStringLiteral("Bench")).size();
    state.counters["pdf_kb"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_SurveyPdfYear)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    gPath = dir.filePath(QStringLiteral("history.sqlite"));
    gNow = QDateTime::currentSecsSinceEpoch();
    gFrom = gNow - 365 * 86400LL;
    HistoryGeneratorOptions options;
    options.end = gNow;
    const HistoryGeneratorResult made = GenerateHistory(gPath, options);
    if (!made.error.isEmpty()) {
        fprintf(stderr, "bench_survey: %s\n", qPrintable(made.error));
        return 1;
    }
    fprintf(stderr, "bench_survey: %lld minute rows\n", static_cast<long long>(made.minutes));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
