// SPDX-License-Identifier: GPL-3.0-or-later
// CPU cost of one accepted line in the main window: the receiver's validation and
// notification, the three sensors, the seven read-outs, the compass frame and the live-display
// count; then the same with the repaint that follows on the offscreen platform. And one
// compass frame alone. CPU times are the whole process's: Qt may spread image work over
// worker threads.
#include "BenchWorld.h"

#include "app/App.h"
#include "instrument/WeatherData.h"
#include "ui/main/Compass.h"
#include "ui/main/wndMain.h"

#include <benchmark/benchmark.h>

#include <QLabel>

namespace {

using bench::TheWorld;

// A shown main window whose receiver is never opened: lines are handed to it directly.
struct Window {
    Window() {
        TheApp().SerialPortIndex = -1;
        window.show();
        window.Init(); // builds the receiver and sensors; there is no port to open
        for (int i = 0; i < 256; ++i)
            lines.append(bench::Line(i));
        QCoreApplication::processEvents();
    }
    bench::World& world = TheWorld();
    wndMain window;
    QList<QByteArray> lines;
};

void BM_AcceptedLine(benchmark::State& state) {
    Window w;
    int i = 0;
    for (auto _ : state) {
        w.window.Station()->myWeatherData()->ProcessBatch(w.lines.at(i++ & 255));
        benchmark::DoNotOptimize(w.window.staWindSpeed->text().size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AcceptedLine)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_AcceptedLineWithRepaint(benchmark::State& state) {
    Window w;
    int i = 0;
    for (auto _ : state) {
        w.window.Station()->myWeatherData()->ProcessBatch(w.lines.at(i++ & 255));
        // The labels and the dial are painted into the window's backing store.
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AcceptedLineWithRepaint)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_CompassFrame(benchmark::State& state) {
    Compass compass;
    compass.show();
    int degrees = 0;
    for (auto _ : state) {
        compass.rotatearrow(double(degrees));
        degrees = (degrees + 7) % 360;
        benchmark::DoNotOptimize(compass.pBuffer.constBits());
    }
}
BENCHMARK(BM_CompassFrame)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    return bench::Main(argc, argv);
}
