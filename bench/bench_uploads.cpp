// SPDX-License-Identifier: GPL-3.0-or-later
// Uploads to the wind and weather networks:
// - BM_CpuAt300Lines/0 and /1: process CPU of a real station, built as the front ends build it
//   (wind history recording, every output applied from the settings), over VENTARO_BENCH_LINES
//   lines (default 18000, a minute) that a board in a child process sends at 300 a second,
//   after VENTARO_BENCH_WARMUP_LINES (default 7500, 25 s: every network has made its first
//   upload, so the figure is the steady state),
//   with every network off and with all six on (each at its shortest interval, against local
//   servers in this process that answer as the networks do). Run each in its own process, in
//   turns (scripts/measure-output-cpu.sh);
// - BM_DayUnreachable: a simulated day (the scheduler's clock jumps from one due time to the
//   next) with every network refusing connections: attempts, CPU and resident memory.
// - BM_HealthWithParts: the uploads' health with all six networks on, each a part with its
//   words and attempts, as the alerts (5 times a second), MQTT (once a second) and the web API
//   (on request) read it through the station.
#include "../tests/uploads/AprsServer.h"
#include "../tests/uploads/FakeStation.h"
#include "LocalHttpServer.h"
#include "ProcessFigures.h"
#include "StationCpuRun.h"

#include "history/HistoryStore.h"
#include "prefs/Settings.h"
#include "station/WindStation.h"
#include "uploads/UploadsOutput.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTcpServer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <unistd.h>

namespace {

using bench::ProcessCpuMs;
using bench::ResidentKiB;

quint16 ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed again when probe goes
}

UploadSettings On(const QString& url) {
    UploadSettings s;
    s.enabled = true;
    s.station = QStringLiteral("CW0001");
    s.password = QStringLiteral("bench");
    s.interval = 1; // raised to each network's limit
    s.url = url;
    s.latitude = 52.5;
    s.longitude = -1.5;
    s.havePosition = true;
    return s;
}

// Every network on in the preferences, each at its shortest interval, sending to `http`
// (CWOP to `aprs`).
void AllNetworksOn(const QString& http, const QString& aprs) {
    struct Keys {
        settings::FlagKey enabled;
        settings::Key station, password;
        settings::NumberKey interval;
        settings::Key url;
    };
    const Keys table[] = {
        {settings::WindyEnabled, settings::WindyStation, settings::WindyPassword,
         settings::WindyInterval, settings::WindyUrl},
        {settings::WindguruEnabled, settings::WindguruStation, settings::WindguruPassword,
         settings::WindguruInterval, settings::WindguruUrl},
        {settings::WuEnabled, settings::WuStation, settings::WuPassword, settings::WuInterval,
         settings::WuUrl},
        {settings::PwsEnabled, settings::PwsStation, settings::PwsPassword, settings::PwsInterval,
         settings::PwsUrl},
        {settings::WowEnabled, settings::WowStation, settings::WowPassword, settings::WowInterval,
         settings::WowUrl},
        {settings::CwopEnabled, settings::CwopStation, settings::CwopPassword,
         settings::CwopInterval, settings::CwopUrl},
    };
    for (const Keys& k : table) {
        k.enabled.Set(true);
        k.station.Set(QStringLiteral("CW0001"));
        k.password.Set(QStringLiteral("bench"));
        k.interval.Set(qint32(1));
        k.url.Set(&k == &table[5] ? aprs : http);
    }
    settings::StationLatitude.Set(QStringLiteral("52.5"));
    settings::StationLongitude.Set(QStringLiteral("-1.5"));
}

const UploadsOutput* Uploads(const WindStation& station) {
    return station.Output<UploadsOutput>();
}

void BM_CpuAt300Lines(benchmark::State& state) {
    const bool uploads = state.range(0) != 0;
    const int lines = bench::BenchLines(18000);
    for (auto _ : state) {
        LocalHttpServer server;
        LocalHttpServer::Reply ok;
        ok.body = "OK success";
        server.SetDefaultReply(ok);
        AprsServer aprs;
        quint64 sent = 0;
        const bench::StationCpu run = bench::MeasureStation(
            bench::WarmupLines(7500), lines, 300,
            [&] {
                if (uploads)
                    AllNetworksOn(server.Url(QStringLiteral("/u")), aprs.HostPort());
            },
            [&](WindStation& station) {
                if (const UploadsOutput* output = Uploads(station))
                    for (const OutputHealth& n : output->NetworksHealth())
                        sent += n.successes;
            });
        if (!bench::ReportStationCpu(state, run))
            return;
        state.counters["uploads_sent"] = double(sent);
    }
}
BENCHMARK(BM_CpuAt300Lines)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

void BM_DayUnreachable(benchmark::State& state) {
    constexpr qint64 Day = 24 * 3600;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("history.sqlite"));
    const qint64 start = QDateTime::currentSecsSinceEpoch() - 2 * Day - 60;
    {
        HistoryStore store;
        store.Open(path, true, false);
        HistoryBatch batch;
        for (qint64 t = start - 900; t <= start + 2 * Day + 60; ++t) {
            WindSecond w;
            w.t = t;
            w.Add(5.0 + (t % 7), int(t % 360));
            batch.seconds.append(w);
        }
        store.Write(batch);
    }
    qint64 nowMs = start * 1000;
    UploadScheduler s([&nowMs] { return nowMs; });
    s.SetHistoryPath(path);
    s.SetMeasuring(true);
    const QString refused = QStringLiteral("127.0.0.1:%1").arg(ClosedPort());
    for (int i = 0; i < s.Count(); ++i)
        s.Configure(i, On(s.Network(i).Key() == QLatin1String("cwop")
                              ? refused
                              : QStringLiteral("http://") + refused + QStringLiteral("/u")));
    const auto busy = [&s] {
        for (int i = 0; i < s.Count(); ++i)
            if (s.Busy(i))
                return true;
        return false;
    };
    // Runs the scheduler's day up to `untilS`, jumping from one due time to the next.
    const auto runUntil = [&](qint64 untilS) {
        while (nowMs < untilS * 1000) {
            qint64 next = 0;
            for (int i = 0; i < s.Count(); ++i)
                if (s.NextDue(i) && (!next || s.NextDue(i) < next))
                    next = s.NextDue(i);
            nowMs = std::max(nowMs, next);
            s.Tick();
            while (busy())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    };
    const auto attempts = [&s] {
        quint64 n = 0;
        for (int i = 0; i < s.Count(); ++i)
            n += s.Health(i).failures + s.Health(i).successes;
        return n;
    };
    for (auto _ : state) {
        // The first day, with the first use of the network stack and the history file.
        long rssBefore = ResidentKiB();
        double cpuBefore = ProcessCpuMs();
        runUntil(start + Day);
        state.counters["day1_cpu_ms"] = ProcessCpuMs() - cpuBefore;
        state.counters["day1_rss_growth_kib"] = double(ResidentKiB() - rssBefore);
        state.counters["day1_attempts"] = double(attempts());
        // The second day: what a long outage costs once everything is warm.
        const quint64 before = attempts();
        rssBefore = ResidentKiB();
        cpuBefore = ProcessCpuMs();
        runUntil(start + 2 * Day);
        state.counters["day2_cpu_ms"] = ProcessCpuMs() - cpuBefore;
        state.counters["day2_rss_growth_kib"] = double(ResidentKiB() - rssBefore);
        state.counters["day2_attempts"] = double(attempts() - before);
    }
}
BENCHMARK(BM_DayUnreachable)->Iterations(1)->Unit(benchmark::kMillisecond);

// One upload cycle in steady state (reading the history, building, sending to a local server,
// reading the answer), Windguru and Weather Underground by turns; the first cycles, which start
// the network stack, are left out.
void BM_UploadCycle(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("history.sqlite"));
    const qint64 start = QDateTime::currentSecsSinceEpoch() - 2 * 3600;
    {
        HistoryStore store;
        store.Open(path, true, false);
        HistoryBatch batch;
        for (qint64 t = start - 900; t <= start + 2 * 3600; ++t) {
            WindSecond w;
            w.t = t;
            w.Add(5.0 + (t % 7), int(t % 360));
            batch.seconds.append(w);
        }
        store.Write(batch);
    }
    LocalHttpServer server;
    LocalHttpServer::Reply ok;
    ok.body = "OK success";
    server.SetDefaultReply(ok);
    qint64 nowMs = start * 1000;
    UploadScheduler s([&nowMs] { return nowMs; });
    s.SetHistoryPath(path);
    s.SetMeasuring(true);
    const int windguru = s.IndexOf(QStringLiteral("windguru"));
    const int wu = s.IndexOf(QStringLiteral("wu"));
    s.Configure(windguru, On(server.Url(QStringLiteral("/u"))));
    s.Configure(wu, On(server.Url(QStringLiteral("/u"))));
    int turn = 0;
    const auto cycle = [&] {
        const int i = (turn++ % 2) ? wu : windguru;
        s.SendNow(i);
        while (s.Busy(i))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        nowMs += 61 * 1000;
        server.ClearRequests();
    };
    for (int n = 0; n < 4; ++n)
        cycle();
    double cpu = 0;
    for (auto _ : state) {
        const double before = ProcessCpuMs();
        cycle();
        cpu += ProcessCpuMs() - before;
    }
    state.counters["cpu_ms_per_upload"] = cpu / double(state.iterations());
}
BENCHMARK(BM_UploadCycle)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_HealthWithParts(benchmark::State& state) {
    QTemporaryDir folder;
    FakeStation station(folder.filePath(QStringLiteral("history.sqlite")));
    UploadsOutput out(station);
    UploadScheduler& s = out.Scheduler();
    s.automatic = false;
    for (int i = 0; i < s.Count(); ++i)
        s.Configure(i, On(QStringLiteral("http://127.0.0.1:9/u")));
    for (auto _ : state) {
        const OutputHealth h = out.Health();
        benchmark::DoNotOptimize(h.parts.size());
    }
}
BENCHMARK(BM_HealthWithParts)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
