// SPDX-License-Identifier: GPL-3.0-or-later
// Wind for airfields: what the aviation wind costs the station and the window, and the
// crosswind coverage of a year of history.
// - BM_AviationReport: the station's once-a-second work when someone asks (the METAR and local
//   groups over ten minutes of seconds, and four runway ends).
// - BM_RunwaysPanelUpdate: the Runways panel's once-a-second update, drawn (offscreen): the
//   report, the labels and the diagram rendered.
// - BM_CoverageOfAYear: history::ReadCoverage over a generated year of minute rows with two
//   runways (what GET /api/v1/aviation/coverage reads).
#include "HistoryGenerator.h"
#include "history/AviationCoverage.h"
#include "history/HistoryStore.h"
#include "ui/aviation/RunwaysPanel.h"
#include "wind/AviationReport.h"
#include "wind/MetarWind.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QGroupBox>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <random>

namespace {

QString gPath;
qint64 gNow = 0;
const QString kRunways = QStringLiteral("09/27 087 15; 18/36 177");

// Ten minutes of gusty, veering wind, one second at a time.
wind::MetarWind TenMinutes(qint64 end) {
    wind::MetarWind metar;
    std::mt19937 random(7);
    std::normal_distribution<double> speed(7.0, 1.5);
    std::normal_distribution<double> dir(250.0, 20.0);
    for (qint64 t = end - 599; t <= end; ++t) {
        WindSecond s;
        s.t = t;
        for (int i = 0; i < 4; ++i)
            s.Add(std::max(0.0, speed(random)), (int(std::lround(dir(random))) % 360 + 360) % 360);
        metar.Add(s);
    }
    return metar;
}

AviationReport Report(const wind::MetarWind& metar, qint64 now) {
    AviationReport r;
    r.enabled = true;
    r.runways = wind::RunwaysFromText(kRunways, r.unit);
    r.metar = metar.Group(now, wind::GroupForm::Metar, r.unit);
    r.local = metar.Group(now, wind::GroupForm::Local, r.unit);
    r.ends = wind::RunwayWinds(r.runways, r.local, 2.0);
    return r;
}

void BM_AviationReport(benchmark::State& state) {
    const qint64 now = 1'800'000'000;
    const wind::MetarWind metar = TenMinutes(now);
    for (auto _ : state) {
        const AviationReport r = Report(metar, now);
        benchmark::DoNotOptimize(r.ends.size());
    }
}
BENCHMARK(BM_AviationReport)->Unit(benchmark::kMicrosecond);

void BM_RunwaysPanelUpdate(benchmark::State& state) {
    const qint64 now = 1'800'000'000;
    const wind::MetarWind metar = TenMinutes(now);
    RunwaysPanel panel([&metar, now] { return Report(metar, now); });
    panel.resize(520, 760);
    panel.show();
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    // What repaints each second: the groups, the diagram and the ends' lines; the settings
    // below them stay as they are.
    const auto* settingsBox = panel.findChild<QGroupBox*>();
    const QRegion changing =
        QRegion(panel.rect()) - QRegion(settingsBox ? settingsBox->geometry() : QRect());
    for (auto _ : state) {
        panel.Update();
        panel.render(&image, QPoint(), changing);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_RunwaysPanelUpdate)->Unit(benchmark::kMicrosecond);

void BM_CoverageOfAYear(benchmark::State& state) {
    const QList<wind::Runway> runways = wind::RunwaysFromText(kRunways, wind::GroupUnit::Knots);
    qint64 minutes = 0;
    for (auto _ : state) {
        HistoryStore store;
        if (!store.Open(gPath, false, false).Ok()) {
            state.SkipWithError("cannot open the history");
            return;
        }
        const auto coverage = history::ReadCoverage(store, runways, gNow - 365 * 86400, gNow);
        minutes = coverage ? coverage->Minutes() : 0;
        benchmark::DoNotOptimize(minutes);
    }
    state.counters["minutes"] = double(minutes);
}
BENCHMARK(BM_CoverageOfAYear)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same pass over the year's minute rows with nothing done per row: the store's share.
void BM_MinuteRowsOfAYear(benchmark::State& state) {
    for (auto _ : state) {
        HistoryStore store;
        if (!store.Open(gPath, false, false).Ok()) {
            state.SkipWithError("cannot open the history");
            return;
        }
        double sum = 0;
        store.ForEachMinuteWind(gNow - 365 * 86400, gNow,
                                [&sum](double speed, double) { sum += speed; });
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MinuteRowsOfAYear)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    gPath = dir.filePath(QStringLiteral("history.sqlite"));
    gNow = QDateTime::currentSecsSinceEpoch();
    HistoryGeneratorOptions options;
    options.end = gNow;
    options.secondDays = 0;
    const HistoryGeneratorResult made = GenerateHistory(gPath, options);
    if (!made.error.isEmpty()) {
        fprintf(stderr, "bench_aviation: %s\n", qPrintable(made.error));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
