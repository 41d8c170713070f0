// SPDX-License-Identifier: GPL-3.0-or-later
// Go or no-go, the live evaluation's cost:
// - BM_GoNoGoSecond/N: one judged second through the go/no-go output with N work-window
//   profiles (speed band, sectors, height correction, sun hours, caution and clearing): the
//   trend series fed, every profile judged on the live figures, the trends worked out over 30
//   minutes and the announcement made, as the station does once a second;
// - BM_WindTrend/M: the trends over M minutes of a full series alone.
#include "../tests/gonogo/GoNoGoStation.h"

#include "gonogo/GoNoGoOutput.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "wind/WindTrend.h"

#include <QCoreApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr qint64 kStart = 1718892000;

WindSecond Second(qint64 t) {
    WindSecond s;
    s.t = t;
    for (int r = 0; r < 4; ++r)
        s.Add(5.0 + std::sin(double(t) / 30.0 + r),
              int(200 + 10 * std::sin(2 * M_PI * double(t) / 360.0)) % 360);
    return s;
}

void BM_GoNoGoSecond(benchmark::State& state) {
    PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
    SettingsCatalogue::InstallDefaults(QStringLiteral("/tmp"));
    settings::StationLatitude.Set(QStringLiteral("51.48"));
    settings::StationLongitude.Set(QStringLiteral("0"));
    settings::StationHeight.Set(QStringLiteral("10"));
    QStringList lines;
    for (int i = 0; i < state.range(0); ++i)
        lines << QStringLiteral("name=P%1;unit=MPH;low=3;high=%2;nottoward=90-150;height=2;"
                                "hours=sun;from=30;to=30;caution=80;clear=30")
                     .arg(i)
                     .arg(10 + i);
    settings::WorkProfiles.Set(lines.join(QLatin1Char('\n')));
    GoNoGoStation station{QString()};
    station.figures.mean2 = station.figures.mean10 = 4.0;
    station.figures.gust = 6.0;
    station.figures.direction = 200;
    GoNoGoOutput output(station);
    output.ApplySettings();
    qint64 t = kStart;
    for (; t < kStart + 1800; ++t) // a full half hour behind the window
        output.TakeSecond(Second(t));
    for (auto _ : state)
        output.TakeSecond(Second(t++));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GoNoGoSecond)->Arg(0)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_WindTrend(benchmark::State& state) {
    wind::WindTrendSeries series;
    for (qint64 t = kStart; t < kStart + 7200; ++t)
        series.Add(Second(t));
    for (auto _ : state)
        benchmark::DoNotOptimize(series.Trend(kStart + 7199, int(state.range(0))));
}
BENCHMARK(BM_WindTrend)->Arg(30)->Arg(120)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
