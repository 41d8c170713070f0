// SPDX-License-Identifier: GPL-3.0-or-later
// MQTT against a real Mosquitto broker on loopback:
// - BM_PublishToDelivery: one state object from publish() to a subscriber's callback;
// - BM_CpuAt300Lines: process CPU while lines arrive at the board's top rate (300/s) through
//   the receiver and the sensors, with the publisher off and on (1-second interval);
// - BM_BrokerDown: the client retrying a dead broker: CPU, attempts, resident memory.
//   VENTARO_BROKER_DOWN_SECONDS sets its length (default 60; 600 for the 10-minute figure).
#include "../tests/mqtt/BrokerRig.h"
#include "ProcessFigures.h"

#include "instrument/Observer.h"
#include "instrument/WeatherData.h"
#include "mqtt/MqttClient.h"
#include "mqtt/MqttPublisher.h"
#include "platform/Platform.h"
#include "sensors/WindDirectionSensor.h"
#include "sensors/WindSpeedSensor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <unistd.h>

namespace {

using bench::ProcessCpuMs;
using bench::ResidentKiB;

class NoPorts : public platform::SerialPorts {
public:
    QStringList Names() const override { return {}; }
};

// Runs the event loop (sleeping while idle) until `done` says so or `limitMs` passes.
template <typename Done> void RunLoopUntil(Done done, int limitMs) {
    // Polls `done` every 5 ms instead of waiting on a signal. A single shot quits the loop at
    // `limitMs` whether or not `done` became true, and callers go on either way.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    // Skips the loop when the condition already holds, so nothing blocks until the limit.
    if (!done())
        loop.exec();
}

QByteArray Line(quint32 i) {
    const quint32 period = 300 + (i * 7919u) % 2700;
    const quint32 vane = 50 + (i * 104729u) % 923;
    const quint32 checksum = period + vane + 110 + 3 * ',';
    return QByteArray::number(period) + ',' + QByteArray::number(vane) + ",110," +
           QByteArray::number(checksum) + "\r\n";
}

// The receiver and sensors a station runs, with each reading handed to the publisher.
class Station : public Observer {
public:
    // `publisher` may be null (the run with MQTT off) and is not owned here.
    Station(WeatherData& data, MqttPublisher* publisher)
        : data(data), publisher(publisher),
          direction(QStringLiteral("WindDir"), 1, 0, 15, 972, 50, false),
          speed(QStringLiteral("WindSpeedDisplay"), true, 0, 2.5, QStringLiteral("KPH"), 100, 0) {}

    // Runs once per accepted line, via the observer list of `data`. `readings` counts these calls
    // so the benchmarks can compare them with the lines sent. The publisher is told of every
    // reading and decides for itself when a publish is due.
    void update() override {
        direction.ProcessMeasurement(data.getMessage(direction.Index()));
        speed.ProcessMeasurement(data.getMessage(speed.Index()));
        ++readings;
        if (publisher)
            publisher->ReadingArrived(speed.AlarmStatus(), QStringLiteral("connected"));
    }

    // What the publisher pulls when a publish is due.
    WindSnapshot Snapshot() {
        // Reads the sensors at the moment of the call. Fields not set here keep `WindSnapshot`
        // defaults.
        WindSnapshot s;
        s.time = QDateTime::currentDateTimeUtc();
        s.unit = QStringLiteral("KPH");
        s.speed = speed.GetCurrentSpeed();
        s.max = speed.GetMaxSpeed();
        s.min = speed.GetMinSpeed();
        s.average = speed.GetAverageSpeed();
        s.direction = direction.GetDirectionAsDegrees();
        s.directionText = direction.GetDirectionAsText();
        s.alarm = speed.AlarmStatus();
        s.connection = QStringLiteral("connected");
        return s;
    }

    WeatherData& data;
    MqttPublisher* publisher;
    WindDirectionSensor direction;
    WindSpeedSensor speed;
    qint64 readings = 0;
};

// Latency runs from `sentAt` to the subscriber's callback, both read from one `QElapsedTimer`.
// That figure, not wall time, is fed to the benchmark as the iteration time.
void BM_PublishToDelivery(benchmark::State& state) {
    QTemporaryDir folder;
    LocalBroker broker(folder.path());
    if (!broker.Start())
        return state.SkipWithError("no broker");
    MqttConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = broker.port();
    MqttClient publisher, subscriber;
    QElapsedTimer clock;
    qint64 sentAt = 0;
    std::vector<double> latencies;
    // Connected before the `QEventLoop::quit` connection below, so each latency is pushed before
    // the wait loop is told to quit.
    QObject::connect(&subscriber, &MqttClient::messageReceived,
                     [&] { latencies.push_back((clock.nsecsElapsed() - sentAt) / 1e6); });
    subscriber.Subscribe(QStringLiteral("bench/state"), 0);
    publisher.Start(config);
    subscriber.Start(config);
    RunLoopUntil(
        [&] {
            return publisher.CurrentState() == MqttClient::State::Connected &&
                   subscriber.CurrentState() == MqttClient::State::Connected;
        },
        10000);
    QTest::qWait(200); // the subscription's acknowledgement
    WindSnapshot s;
    s.time = QDateTime::currentDateTimeUtc();
    s.unit = QStringLiteral("KPH");
    // Built once outside the loop, so serialising the state is not part of the timed path.
    const QByteArray payload = MqttPayloads::StateJson(s);
    QEventLoop delivered;
    QObject::connect(&subscriber, &MqttClient::messageReceived, &delivered, &QEventLoop::quit);
    QTimer guard; // one second at most for a delivery
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &delivered, &QEventLoop::quit);
    clock.start();
    for (auto _ : state) {
        const size_t before = latencies.size();
        sentAt = clock.nsecsElapsed();
        publisher.Publish(QStringLiteral("bench/state"), payload, 0, true);
        guard.start(1000);
        // If the delivery already arrived during `Publish`, the latency is recorded and there is
        // nothing to wait for.
        if (latencies.size() == before)
            delivered.exec();
        guard.stop();
        // Seconds are expected here. A missing delivery is charged as 1 s, the guard's limit.
        state.SetIterationTime(latencies.size() > before ? latencies.back() / 1e3 : 1.0);
        QTest::qWait(5); // about 200 a second, well above one per second
    }
    if (latencies.empty())
        return state.SkipWithError("nothing delivered");
    std::sort(latencies.begin(), latencies.end());
    // Lower nearest rank. With 2000 deliveries, p99 takes index size_t(0.99 × 1999) = 1979 of the
    // sorted list.
    const auto at = [&](double q) { return latencies[size_t(q * (latencies.size() - 1))]; };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = latencies.back();
    // Iterations whose message never reached the subscriber.
    state.counters["lost"] = double(state.iterations()) - double(latencies.size());
}
BENCHMARK(BM_PublishToDelivery)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Lines at 300 a second for 20 s, paced by a 10 ms timer (three lines a tick).
void BM_CpuAt300Lines(benchmark::State& state) {
    // 0 or 1, from the two `Arg` registrations.
    const bool withMqtt = state.range(0) != 0;
    NoPorts ports;
    platform::ScopedSerialPorts scopedPorts(&ports);
    QTemporaryDir folder;
    LocalBroker broker(folder.path());
    std::unique_ptr<MqttPublisher> publisher;
    if (withMqtt) {
        if (!broker.Start())
            return state.SkipWithError("no broker");
        publisher = std::make_unique<MqttPublisher>();
        MqttPublisher::Settings settings;
        settings.connection.host = QStringLiteral("127.0.0.1");
        settings.connection.port = broker.port();
        settings.station.stationId = QStringLiteral("bench");
        settings.intervalSeconds = 1;
        publisher->Start(settings);
        // Waits at most 10 s for the connection; the run proceeds either way.
        RunLoopUntil(
            [&] { return publisher->Client().CurrentState() == MqttClient::State::Connected; },
            10000);
    }
    WeatherData data(-1, QStringLiteral(","), 4);
    Station station(data, publisher.get());
    data.addObserver(&station);
    // The publisher pulls its data through this callback rather than being pushed a snapshot.
    if (publisher)
        publisher->SetSource([&station] { return station.Snapshot(); });
    for (auto _ : state) {
        const double cpuBefore = ProcessCpuMs();
        QElapsedTimer elapsed;
        elapsed.start();
        quint32 sent = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            // Lines owed by now at 300 a second. At 1234 ms that is 370, so a late tick sends
            // every line it is behind in one burst.
            const quint32 due = quint32(elapsed.elapsed() * 300 / 1000);
            while (sent < due)
                data.ProcessBatch(Line(sent++));
        });
        tick.start(10);
        QEventLoop loop;
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = elapsed.elapsed() / 1000.0;
        // CPU milliseconds (all threads) per wall-clock second of the run.
        state.counters["cpu_ms_per_s"] = (ProcessCpuMs() - cpuBefore) / seconds;
        state.counters["lines_per_s"] = sent / seconds;
        // Lines sent that produced no `update` call on the station.
        state.counters["lost"] = double(sent) - double(station.readings);
        if (publisher)
            state.counters["state_publishes"] = publisher->StatePublishes();
    }
}
BENCHMARK(BM_CpuAt300Lines)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BrokerDown(benchmark::State& state) {
    // Qt reads a set but non-numeric value as 0, which gives a run of zero seconds.
    const int seconds = qEnvironmentVariableIsSet("VENTARO_BROKER_DOWN_SECONDS")
                            ? qEnvironmentVariableIntValue("VENTARO_BROKER_DOWN_SECONDS")
                            : 60;
    MqttPublisher publisher;
    MqttPublisher::Settings settings;
    settings.connection.host = QStringLiteral("127.0.0.1");
    settings.connection.port = FreeLoopbackPort(); // nothing listens there
    settings.station.stationId = QStringLiteral("bench");
    settings.intervalSeconds = 1;
    for (auto _ : state) {
        publisher.Start(settings);
        QCoreApplication::processEvents(); // the first attempt
        const long rssBefore = ResidentKiB();
        const double cpuBefore = ProcessCpuMs();
        quint32 readings = 0;
        // Readings keep coming (10 a second) while the broker is away; nothing may pile up.
        QTimer tick;
        // Every 100 ms a new snapshot replaces the last one, its speed cycling 0 to 39. Memory
        // growth over the run shows whether snapshots accumulate while no publish can succeed.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            WindSnapshot s;
            s.time = QDateTime::currentDateTimeUtc();
            s.unit = QStringLiteral("KPH");
            s.speed = readings++ % 40;
            publisher.SetSnapshot(s);
        });
        tick.start(100);
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        state.counters["cpu_ms_total"] = ProcessCpuMs() - cpuBefore;
        // Connection attempts the client made against the closed port during the run.
        state.counters["attempts"] = publisher.Client().Attempts();
        state.counters["rss_growth_kib"] = double(ResidentKiB() - rssBefore);
        state.counters["seconds"] = seconds;
    }
}
BENCHMARK(BM_BrokerDown)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    // The benchmarks need an application object for their event loops and timers.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
