// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: instrument lines written to a pseudo-terminal at the board's top rate (about
// 300 lines a second at 57600 baud), read by the real main window through its receiver, until
// the reading label shows each of them. Reports the latency from the write to the end of the
// window's update (label text set, compass frame drawn) and counts lines that never arrived.
// The third argument switches the wind history on (1) or off (0); the process's CPU time over
// the run (all threads, the history writer included) is reported as cpu_ms, so one run compares
// the two.
#include "BenchWorld.h"

#include "app/App.h"
#include "instrument/WeatherData.h"
#include "ui/main/wndMain.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The main window, noting when each reading has been shown (connected after the window's own
// handler, so it runs once the labels and the dial are set).
class TimedMain : public wndMain {
public:
    TimedMain() {
        connect(Station(), &WindStation::readingTaken, this,
                [this] { shown.push_back(Clock::now()); });
    }
    std::vector<Clock::time_point> shown;
};

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    return values[index];
}

void BM_LineToLabel(benchmark::State& state) {
    const int rate = int(state.range(0));
    const int count = int(state.range(1));
    const bool history = state.range(2) != 0;
    bench::World& world = bench::TheWorld();

    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    world.ports.names = {QString::fromLocal8Bit(name)};

    for (auto _ : state) {
        TheApp().SerialPortIndex = 0;
        TimedMain window;
        window.show();
        if (history)
            window.Station()->StartHistory();
        window.Init();
        if (!window.Station()->myWeatherData() || !window.Station()->myWeatherData()->isOpen()) {
            state.SkipWithError("the window could not open the board");
            break;
        }
        std::vector<QByteArray> lines;
        for (int i = 0; i < count; ++i)
            lines.push_back(bench::Line(i));
        std::vector<Clock::time_point> written(static_cast<size_t>(count));
        std::atomic<bool> done{false};
        timespec cpuStart{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuStart);

        // The board: one line every 1/rate s on its own thread, as a real board would.
        std::thread board([&] {
            const auto period = std::chrono::nanoseconds(1000000000LL / rate);
            auto next = Clock::now();
            for (int i = 0; i < count; ++i) {
                std::this_thread::sleep_until(next);
                written[size_t(i)] = Clock::now();
                const QByteArray& line = lines[size_t(i)];
                ssize_t sent = 0;
                while (sent < line.size()) {
                    const ssize_t n =
                        ::write(master, line.constData() + sent, size_t(line.size() - sent));
                    if (n <= 0)
                        break;
                    sent += n;
                }
                next += period;
            }
            done = true;
        });

        // The window's event loop runs, as in the program, until every line was shown or a
        // quiet second passes after the last write.
        QEventLoop loop;
        QTimer check;
        QElapsedTimer quiet;
        quiet.start();
        size_t seen = 0;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (window.shown.size() != seen) {
                seen = window.shown.size();
                quiet.restart();
            }
            if (seen >= size_t(count) || (done && quiet.elapsed() > 1000))
                loop.quit();
        });
        check.start(50);
        loop.exec();
        board.join();
        timespec cpuEnd{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuEnd);
        state.counters["cpu_ms"] = double(cpuEnd.tv_sec - cpuStart.tv_sec) * 1e3 +
                                   double(cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e6;

        std::vector<double> latencies;
        const size_t shown = std::min(window.shown.size(), written.size());
        for (size_t i = 0; i < shown; ++i)
            latencies.push_back(
                std::chrono::duration<double, std::milli>(window.shown[i] - written[i]).count());
        state.counters["lines"] = double(count);
        state.counters["lost"] = double(count) - double(window.shown.size());
        state.counters["p50_ms"] = Percentile(latencies, 0.50);
        state.counters["p99_ms"] = Percentile(latencies, 0.99);
        state.counters["max_ms"] = Percentile(latencies, 1.0);
        const QByteArray last = lines.back().trimmed();
        state.counters["last_shown"] =
            window.Station()->myWeatherData() &&
                    window.Station()->myWeatherData()->RawMessage().trimmed().endsWith(last)
                ? 1
                : 0;
        state.SetIterationTime(
            std::chrono::duration<double>(Clock::now() - written.front()).count());
    }
    ::close(master);
    ::close(slave);
}
// 300 lines a second for 10 seconds, history off, then on.
BENCHMARK(BM_LineToLabel)
    ->Args({300, 3000, 0})
    ->Args({300, 3000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::Main(argc, argv);
}
