// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the outputs' CPU benchmarks share: a real station built as the front ends build it (a
// temporary profile, the wind history recording into it, every output applied from the
// settings), fed by a board in a child process at a fixed rate, and the process's own CPU time
// over a fixed number of accepted lines. The board's writing is not in the figure (another
// process), so the figure is the station's alone, plus whatever local servers the benchmark
// runs in its own process.
#include "FixedSerialPorts.h"
#include "InstrumentLines.h"
#include "ProcessFigures.h"
#include "PtyBoard.h"
#include "TempFolders.h"

#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "station/WindStation.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VENTARO_CALLGRIND_START() CALLGRIND_START_INSTRUMENTATION
#define VENTARO_CALLGRIND_STOP() CALLGRIND_STOP_INSTRUMENTATION
#else
#define VENTARO_CALLGRIND_START()
#define VENTARO_CALLGRIND_STOP()
#endif

#include <benchmark/benchmark.h>

#include <csignal>
#include <ctime>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

// A board on a pseudo-terminal whose lines a child process writes: `perTick` lines every 10 ms
// by the monotonic clock, so the pace does not depend on this process's event loop.
class PacedBoard {
public:
    PacedBoard() { OpenRawPty(pMaster, pSlave, pPath); }
    ~PacedBoard() {
        if (pChild > 0) {
            ::kill(pChild, SIGKILL);
            ::waitpid(pChild, nullptr, 0);
        }
        if (pMaster >= 0)
            ::close(pMaster);
        if (pSlave >= 0)
            ::close(pSlave);
    }
    PacedBoard(const PacedBoard&) = delete;
    PacedBoard& operator=(const PacedBoard&) = delete;

    QString SlavePath() const { return pPath; }

    // Starts writing `count` lines of the wind `line(i)` gives, `perTick` lines each 10 ms.
    bool Start(int count, int perTick, const std::function<QByteArray(int)>& line) {
        if (pMaster < 0 || pChild > 0 || perTick < 1)
            return false;
        // Everything the child writes is made here: it only writes and sleeps.
        std::vector<QByteArray> ticks;
        for (int n = 0; n < count;) {
            QByteArray bytes;
            for (int i = 0; i < perTick && n < count; ++i, ++n)
                bytes += line(n);
            ticks.push_back(bytes);
        }
        pChild = ::fork();
        if (pChild < 0)
            return false;
        if (pChild > 0)
            return true;
        timespec due{};
        clock_gettime(CLOCK_MONOTONIC, &due);
        for (const QByteArray& bytes : ticks) {
            due.tv_nsec += 10 * 1000 * 1000;
            if (due.tv_nsec >= 1000 * 1000 * 1000) {
                due.tv_nsec -= 1000 * 1000 * 1000;
                ++due.tv_sec;
            }
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
            }
            const char* p = bytes.constData();
            size_t left = size_t(bytes.size());
            while (left > 0) {
                const ssize_t n = ::write(pMaster, p, left);
                if (n > 0) {
                    p += n;
                    left -= size_t(n);
                } else if (n < 0 && errno != EINTR) {
                    ::_exit(1);
                }
            }
        }
        // Stays until killed, so the terminal is not hung up under the station.
        for (;;)
            ::pause();
    }

private:
    int pMaster = -1;
    int pSlave = -1;
    pid_t pChild = -1;
    QString pPath;
};

struct StationCpu {
    bool ok = false;
    double cpuMs = 0;   // process CPU over the measured lines
    double seconds = 0; // wall time they took
    quint64 lines = 0;
};

// Builds a station as the window and the service do (history started, outputs applied, the
// port opened), lets `warmup` lines go by, then measures `lines` more at `perSecond`.
// `configure` sets the outputs' settings; `after` looks at the station once the lines are
// measured, before its outputs stop.
inline StationCpu MeasureStation(int warmup, int lines, int perSecond,
                                 const std::function<void()>& configure,
                                 const std::function<void(WindStation&)>& after = {}) {
    StationCpu result;
    TempFolders folders;
    platform::ScopedFolders scopedFolders(&folders);
    PacedBoard board;
    const QString link = folders.Path(QStringLiteral("ttyVentaro"));
    QFile::link(board.SlavePath(), link);
    FixedSerialPorts ports(QStringList{link});
    platform::ScopedSerialPorts scopedPorts(&ports);
    PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
    SettingsCatalogue::InstallDefaults(folders.Documents());
    SettingsCatalogue::InstallMqttDefaults();
    SettingsCatalogue::InstallUploadDefaults();
    SettingsCatalogue::InstallAlertsDefaults();
    settings::SerialPortStr.Set(link);
    settings::WebPort.Set(qint32(0)); // the front ends' page is on, on a free port
    settings::WebBind.Set(QStringLiteral("127.0.0.1"));
    configure();

    WindStation station;
    quint64 readings = 0;
    quint64 target = quint64(warmup);
    QEventLoop loop;
    QObject::connect(&station, &WindStation::readingTaken, &loop, [&] {
        if (++readings == target)
            loop.quit();
    });
    station.StartHistory();
    station.ApplyOutputSettings();
    station.Init(0);
    const int perTick = std::max(1, perSecond / 100);
    const auto wind = [](int n) { return InstrumentLine(800 + (n % 50), 480 + (n % 40)); };
    if (!board.Start(warmup + lines, perTick, wind))
        return result;
    const int limitMs = (warmup + lines) * 1000 / std::max(1, perSecond) * 2 + 20000;
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (readings < target)
        return result;
    const double cpuBefore = ProcessCpuMs();
    QElapsedTimer took;
    took.start();
    VENTARO_CALLGRIND_START();
    target = quint64(warmup + lines);
    loop.exec();
    VENTARO_CALLGRIND_STOP();
    result.cpuMs = ProcessCpuMs() - cpuBefore;
    result.seconds = took.nsecsElapsed() / 1e9;
    result.lines = readings - quint64(warmup);
    result.ok = readings >= target;
    if (after)
        after(station);
    station.StopOutputs();
    station.StopHistory();
    return result;
}

// The number of measured lines: `VENTARO_BENCH_LINES`, or `fallback`.
inline int BenchLines(int fallback) {
    const int lines = qEnvironmentVariableIntValue("VENTARO_BENCH_LINES");
    return lines > 0 ? lines : fallback;
}

// The lines let by before measuring: `VENTARO_BENCH_WARMUP_LINES`, or `fallback`.
inline int WarmupLines(int fallback) {
    bool set = false;
    const int lines = qEnvironmentVariableIntValue("VENTARO_BENCH_WARMUP_LINES", &set);
    return set && lines >= 1 ? lines : fallback;
}

// The run's figures as a benchmark's counters; false (and the benchmark marked failed) when
// the station did not take every line.
inline bool ReportStationCpu(benchmark::State& state, const StationCpu& run) {
    if (!run.ok) {
        state.SkipWithError("the station did not take every line");
        return false;
    }
    state.counters["cpu_ms"] = run.cpuMs;
    state.counters["cpu_ms_per_s"] = run.cpuMs / run.seconds;
    state.counters["cpu_us_per_line"] = run.cpuMs * 1000 / double(run.lines);
    state.counters["lines"] = double(run.lines);
    state.counters["lines_per_s"] = double(run.lines) / run.seconds;
    return true;
}

} // namespace bench
