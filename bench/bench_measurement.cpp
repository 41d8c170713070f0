// SPDX-License-Identifier: GPL-3.0-or-later
// Speed figures for the road of one reading: framing, validation and notification in the
// receiver, then the direction sensor and the display and log speed sensors, fed the way the
// main window feeds them. Also the memory of a long run and the cost of one wind log tick.
#include "ProcessFigures.h"
#include "instrument/Observer.h"
#include "instrument/WeatherData.h"
#include "logging/WindLogOutput.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "sensors/WindDirectionSensor.h"
#include "sensors/WindSpeedSensor.h"
#include "station/WindStation.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

using bench::ResidentKiB;

// No serial ports: the receiver is driven through ProcessBatch, never opened.
class NoPorts : public platform::SerialPorts {
public:
    QStringList Names() const override { return {}; }
};

// Valid instrument lines (with CR LF) with a gusty rotor and a wandering vane, so the sensors
// see new maxima and minima now and then as they would in use.
QList<QByteArray> MakeBatches(int count) {
    QList<QByteArray> batches;
    quint32 seed = 20080601;
    auto next = [&seed](quint32 range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (int i = 0; i < count; ++i) {
        const quint32 period = 300 + next(2700);
        const quint32 vane = 50 + next(923);
        const quint32 firmware = 110;
        const quint32 checksum = period + vane + firmware + 3 * ',';
        batches.append(QByteArray::number(period) + ',' + QByteArray::number(vane) + ',' +
                       QByteArray::number(firmware) + ',' + QByteArray::number(checksum) + "\r\n");
    }
    return batches;
}

// What the main window's update() does with the sensors for every accepted line.
class Window : public Observer {
public:
    Window(WeatherData& data, qint32 logMethod)
        : data(data), direction(QStringLiteral("WindDir"), 1, 0, 15, 972, 50, false),
          display(QStringLiteral("WindSpeedDisplay"), true, 0, 2.5, QStringLiteral("MPH"), 100, 0),
          log(std::make_unique<WindSpeedSensor>(QStringLiteral("WindSpeedLog"), true, 0, 2.5,
                                                QStringLiteral("MPH"), 100, logMethod)) {}

    void update() override {
        direction.ProcessMeasurement(data.getMessage(direction.Index()));
        display.ProcessMeasurement(data.getMessage(display.Index()));
        if (log)
            log->ProcessMeasurement(data.getMessage(log->Index()));
        alarm = display.AlarmStatus();
        ++updates;
    }

    WeatherData& data;
    WindDirectionSensor direction;
    WindSpeedSensor display;
    std::unique_ptr<WindSpeedSensor> log;
    bool alarm = false;
    qint64 updates = 0;
};

// One accepted line through framing, validation, notification and all three sensors (display
// arithmetic mean, log 10 % truncated mean, direction). The log sensor is reset every 180
// lines, as a log tick would, so its list stays bounded.
void BM_AcceptedLine(benchmark::State& state) {
    NoPorts ports;
    platform::ScopedSerialPorts scopedPorts(&ports);
    const QList<QByteArray> batches = MakeBatches(4096);
    WeatherData data(-1, QStringLiteral(","), 4);
    Window window(data, 3);
    data.addObserver(&window);
    qsizetype i = 0;
    for (auto _ : state) {
        data.ProcessBatch(batches[i]);
        if (++i == batches.size())
            i = 0;
        if (window.updates % 180 == 0)
            window.log->Reset();
    }
    if (window.updates != state.iterations())
        state.SkipWithError("a line was not accepted");
    benchmark::DoNotOptimize(window.alarm);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AcceptedLine);

// The same line through the real station: WindStation::update with its reading and signals,
// the log sensor fed (log tick running, 10 % truncated mean, reset every 180 lines) and no
// front end connected. No port is opened: the station's receiver is handed the lines.
void BM_StationAcceptedLine(benchmark::State& state) {
    NoPorts ports;
    platform::ScopedSerialPorts scopedPorts(&ports);
    PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
    SettingsCatalogue::InstallDefaults(QStringLiteral("/nonexistent"));
    settings::WebEnabled.Set(false); // the station alone, without its page
    settings::AveMethod.Set(QStringLiteral("3"));
    const QList<QByteArray> batches = MakeBatches(4096);
    WindStation station;
    station.Init(-1);
    // The log tick runs (a long interval, so it never fires here) and feeds the log sensor.
    QTemporaryDir logFolder;
    settings::WindDataFilePath.Set(logFolder.filePath(QStringLiteral("WindData.csv")));
    settings::LogInterval.Set(QStringLiteral("1440"));
    station.StartLogging();
    qint64 readings = 0;
    QObject::connect(&station, &WindStation::readingTaken, [&readings] { ++readings; });
    WindLogOutput* log = station.Output<WindLogOutput>();
    qsizetype i = 0;
    for (auto _ : state) {
        station.myWeatherData()->ProcessBatch(batches[i]);
        if (++i == batches.size())
            i = 0;
        if (readings % 180 == 0)
            log->LogSensor()->Reset();
    }
    if (readings != state.iterations())
        state.SkipWithError("a line was not accepted");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StationAcceptedLine);

// Ten million lines with both speed sensors on the arithmetic mean and never reset: the
// resident memory after the run should equal the memory before it.
void BM_MemoryFlat10M(benchmark::State& state) {
    NoPorts ports;
    platform::ScopedSerialPorts scopedPorts(&ports);
    const QList<QByteArray> batches = MakeBatches(4096);
    constexpr qint64 kLines = 10'000'000;
    for (auto _ : state) {
        WeatherData data(-1, QStringLiteral(","), 4);
        Window window(data, 0);
        data.addObserver(&window);
        // Warm up first, so one-time allocations are not counted as growth.
        for (const QByteArray& batch : batches)
            data.ProcessBatch(batch);
        const long before = ResidentKiB();
        for (qint64 line = 0; line < kLines; ++line)
            data.ProcessBatch(batches[line % batches.size()]);
        const long after = ResidentKiB();
        if (window.updates != kLines + batches.size())
            state.SkipWithError("a line was not accepted");
        state.counters["rss_before_KiB"] = static_cast<double>(before);
        state.counters["rss_after_KiB"] = static_cast<double>(after);
        state.counters["rss_growth_KiB"] = static_cast<double>(after - before);
        state.counters["lines"] = static_cast<double>(window.display.MeasurementCount());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_MemoryFlat10M)->Iterations(1)->Unit(benchmark::kMillisecond);

// One wind log tick's GetLogString with the 10 % truncated mean and a day of one-second
// readings (86,400) waiting: the sort and trim of the whole list.
void BM_LogTickMethod3_86400(benchmark::State& state) {
    constexpr int kReadings = 86'400;
    QStringList periods;
    quint32 seed = 86400;
    for (int i = 0; i < kReadings; ++i) {
        seed = seed * 1664525u + 1013904223u;
        periods.append(QString::number(300 + (seed >> 8) % 2700));
    }
    WindSpeedSensor sensor(QStringLiteral("WindSpeedLog"), true, 0, 2.5, QStringLiteral("MPH"), 100,
                           3);
    for (auto _ : state) {
        state.PauseTiming();
        sensor.Reset();
        for (const QString& period : periods)
            sensor.ProcessMeasurement(period);
        state.ResumeTiming();
        benchmark::DoNotOptimize(sensor.GetLogString());
    }
    state.counters["readings"] = kReadings;
}
BENCHMARK(BM_LogTickMethod3_86400)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
