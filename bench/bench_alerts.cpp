// SPDX-License-Identifier: GPL-3.0-or-later
// Alerts:
// - BM_StationCpu/0 and /20: process CPU of a real station, built as the front ends build it
//   (wind history recording), over VENTARO_BENCH_LINES lines (default 6000) that a board in a
//   child process sends at 300 a second (the board's top rate), with alerts off and with 20
//   rules on (every kind of condition; none fires). Run each in its own process, in turns
//   (scripts/measure-output-cpu.sh);
// - BM_AlertLatency/0 (ntfy) and /1 (e-mail): from the moment a rule's condition is met (the
//   board is lost) to the local server holding the alert, 100 alerts each, p50 and p99. ntfy
//   goes to a local HTTP server; e-mail to a local SMTP server (aiosmtpd, plain with a login);
// - BM_WindAlertLatency/40: the same for a wind rule (the 3-s gust over a limit), from the
//   moment the live figures meet it to the ntfy server holding the alert, 40 alerts.
#include "../tests/support/LocalHttpServer.h"
#include "../tests/support/TempFolders.h"
#include "StationCpuRun.h"

#include "alerts/AlertsOutput.h"
#include "output/StationView.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "station/WindStation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// Runs the event loop (sleeping while idle, looking every millisecond) until `done` says so;
// false when `limitMs` passed first.
template <typename Done> bool RunLoopUntil(Done done, int limitMs) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(1);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Twenty rules of every kind, none of which the steady simulated wind meets.
QString TwentyRules() {
    QStringList rules;
    for (int i = 0; i < 4; ++i) {
        rules << QStringLiteral("if=gust-above;value=%1;unit=M%2FS;channels=ntfy").arg(80 + i)
              << QStringLiteral("if=mean2-above;value=%1;unit=M%2FS;hysteresis=2;channels=ntfy")
                     .arg(70 + i)
              << QStringLiteral("if=mean10-below;value=0.%1;unit=M%2FS;hold=60;channels=ntfy")
                     .arg(i + 1);
    }
    rules << "if=sector;from=10;to=20;channels=ntfy"
          << "if=sector-mean;from=350;to=30;low=40;high=50;hold=600;unit=Knots;channels=ntfy"
          << "if=silent-board;value=30;channels=ntfy"
          << "if=vane-stuck;value=60;channels=ntfy"
          << "if=checksums;value=20;channels=ntfy"
          << "if=board-lost;channels=ntfy"
          << "if=history-paused;channels=ntfy"
          << "if=output-failing;value=5;channels=ntfy";
    return rules.join(QLatin1Char('\n'));
}

void BM_StationCpu(benchmark::State& state) {
    const int rules = int(state.range(0));
    const int lines = bench::BenchLines(6000);
    for (auto _ : state) {
        LocalHttpServer ntfy;
        const bench::StationCpu run =
            bench::MeasureStation(bench::WarmupLines(300), lines, 300, [&] {
                settings::AlertsEnabled.Set(rules > 0);
                settings::AlertRules.Set(rules > 0 ? TwentyRules() : QString());
                settings::AlertNtfyServer.Set(ntfy.BaseUrl());
                settings::AlertNtfyTopic.Set(QStringLiteral("bench"));
                settings::AlertDesktop.Set(false);
            });
        if (!bench::ReportStationCpu(state, run))
            return;
        state.counters["ntfy_posts"] = double(ntfy.Requests().size());
    }
}
BENCHMARK(BM_StationCpu)->Arg(0)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond);

// What an output sees of a station whose connection the benchmark sets.
class BenchView : public StationView {
public:
    StationState::Connection state = StationState::Connection::Live;
    StationState::Connection State() const override { return state; }
    StationReading LastReading(bool* valid) const override {
        if (valid)
            *valid = false;
        return {};
    }
    QDateTime LastLineTime() const override { return QDateTime::currentDateTimeUtc(); }
    QDateTime StartedAt() const override { return {}; }
    QString FirmwareVersion() const override { return {}; }
    QString Units() const override { return QStringLiteral("Knots"); }
    double UnitsPerMps() const override { return 1.943844; }
    double AlarmSpeed() const override { return 100; }
    bool AlarmLatched() const override { return false; }
    quint64 AcceptedLines() const override { return 0; }
    QList<QPair<QString, quint64>> RejectedLines() const override { return {}; }
    WindFigures Figures() const override {
        return statistics.Figures(QDateTime::currentMSecsSinceEpoch());
    }
    QString HistoryPath() const override { return {}; }
    QList<OutputHealth> OutputsHealth() const override { return {}; }
    void RequestReset(const QString&) override {}
    WindStatistics statistics;
};

void BM_AlertLatency(benchmark::State& state) {
    const bool email = state.range(0) == 1;
    for (auto _ : state) {
        TempFolders folders;
        platform::ScopedFolders scopedFolders(&folders);
        PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
        LocalHttpServer ntfy;
        QTemporaryDir mail;
        QProcess smtp;
        AlertsSettings settings;
        settings.enabled = true;
        settings.rateMinutes = 0;
        settings.rules = alerts::RulesFromText(email ? "if=board-lost;channels=email"
                                                     : "if=board-lost;channels=ntfy");
        if (email) {
            smtp.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(VENTARO_SOURCE_DIR "/tests/alerts/smtp_server.py"), "plain",
                        mail.path(), "bench", "pw"});
            if (!RunLoopUntil([&] { return smtp.canReadLine(); }, 20000)) {
                state.SkipWithError("no SMTP server");
                return;
            }
            settings.smtpServer = QStringLiteral("127.0.0.1");
            settings.smtpPort = smtp.readLine().trimmed().toInt();
            settings.smtpSecurity = QStringLiteral("none");
            settings.smtpUser = QStringLiteral("bench");
            settings.smtpPassword = QStringLiteral("pw");
            settings.smtpFrom = QStringLiteral("ventaro@example.org");
            settings.smtpTo = QStringLiteral("coach@example.org");
        } else {
            settings.ntfyServer = ntfy.BaseUrl();
            settings.ntfyTopic = QStringLiteral("bench");
        }
        BenchView view;
        AlertsOutput output(view);
        output.Apply(settings);
        const auto delivered = [&] {
            return email ? int(QDir(mail.path()).entryList({"*.eml"}).size())
                         : int(ntfy.Requests().size());
        };
        std::vector<double> ms;
        for (int i = 0; i < 100; ++i) {
            const int before = delivered();
            view.state = StationState::Connection::Lost;
            QElapsedTimer met;
            met.start();
            output.ConnectionChanged(view.state); // the condition is met now
            // Raised: one alert; the all clear that follows is the next one's "before".
            if (!RunLoopUntil([&] { return delivered() > before; }, 10000)) {
                state.SkipWithError("an alert did not arrive");
                return;
            }
            ms.push_back(met.nsecsElapsed() / 1e6);
            view.state = StationState::Connection::Live;
            output.ConnectionChanged(view.state);
            const int cleared = delivered() + 1;
            RunLoopUntil([&] { return delivered() >= cleared; }, 10000);
        }
        std::sort(ms.begin(), ms.end());
        state.counters["p50_ms"] = ms[ms.size() / 2];
        state.counters["p99_ms"] = ms[size_t(ms.size() * 0.99) - 1];
        state.counters["max_ms"] = ms.back();
        state.counters["alerts"] = double(ms.size());
        output.Stop();
        smtp.closeWriteChannel();
        if (email && !smtp.waitForFinished(5000))
            smtp.kill();
    }
}
BENCHMARK(BM_AlertLatency)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// A wind rule: from the moment the live figures' 3-s gust reaches the rule's limit (strong
// readings coming in at 300 a second after a calm spell of random length) to the local ntfy
// server holding the alert. Each alert's all clear comes from fresh, calm figures.
void BM_WindAlertLatency(benchmark::State& state) {
    const int alerts = int(state.range(0));
    for (auto _ : state) {
        TempFolders folders;
        platform::ScopedFolders scopedFolders(&folders);
        PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
        LocalHttpServer ntfy;
        AlertsSettings settings;
        settings.enabled = true;
        settings.rateMinutes = 0;
        settings.rules = alerts::RulesFromText("if=gust-above;value=10;unit=M%2FS;channels=ntfy");
        settings.ntfyServer = ntfy.BaseUrl();
        settings.ntfyTopic = QStringLiteral("bench");
        BenchView view;
        const auto freshFigures = [&] { view.statistics.Clear(); };
        double speed = 2.0;
        QElapsedTimer met;
        // Looked at after every feed and every millisecond while an alert is awaited (the
        // figures also move when a second begins, with no reading).
        const auto watch = [&] {
            if (met.isValid())
                return;
            const WindFigures f = view.Figures();
            if (f.gust && *f.gust >= 10.0)
                met.start(); // the condition is met now
        };
        bool watching = false;
        QTimer feed;
        QObject::connect(&feed, &QTimer::timeout, [&] {
            for (int i = 0; i < 3; ++i)
                view.statistics.Add(QDateTime::currentMSecsSinceEpoch(), speed, 180);
            if (watching)
                watch();
        });
        freshFigures();
        AlertsOutput output(view);
        output.Apply(settings);
        feed.start(10);
        const auto delivered = [&] { return int(ntfy.Requests().size()); };
        QRandomGenerator random(7);
        std::vector<double> ms;
        for (int i = 0; i < alerts; ++i) {
            if (i > 0) { // calm again: the all clear first
                freshFigures();
                const int cleared = delivered() + 1;
                if (!RunLoopUntil([&] { return delivered() >= cleared; }, 10000)) {
                    state.SkipWithError("an all clear did not arrive");
                    return;
                }
            }
            const int calmMs = 1000 + int(random.bounded(1000));
            RunLoopUntil([] { return false; }, calmMs);
            const int before = delivered();
            met.invalidate();
            watching = true;
            speed = 20.0;
            const auto arrived = [&] {
                watch();
                return delivered() > before;
            };
            if (!RunLoopUntil(arrived, 10000) || !met.isValid()) {
                state.SkipWithError("an alert did not arrive");
                return;
            }
            ms.push_back(met.nsecsElapsed() / 1e6);
            watching = false;
            speed = 2.0;
        }
        std::sort(ms.begin(), ms.end());
        state.counters["p50_ms"] = ms[ms.size() / 2];
        state.counters["p99_ms"] = ms[std::max<size_t>(1, size_t(ms.size() * 0.99)) - 1];
        state.counters["max_ms"] = ms.back();
        state.counters["alerts"] = double(ms.size());
        feed.stop();
        output.Stop();
    }
}
BENCHMARK(BM_WindAlertLatency)->Arg(40)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
