// SPDX-License-Identifier: GPL-3.0-or-later
// The quality check as the station runs it, fed through a pseudo-terminal board: each small
// fixture with the flag it earns, its effect on the live figures and what the journal says,
// while the read-outs keep showing what the board said.
#include "FixedClock.h"
#include "FixedSerialPorts.h"
#include "InstrumentLines.h"
#include "PtyBoard.h"
#include "TempFolders.h"

#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "station/WindStation.h"

#include <QFile>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// One second of the board: the rotor periods of its lines (ms) and the vane's count.
struct Burst {
    int at; // seconds after the rig's start
    QList<int> periods;
    int vane = 300;
};
using Script = QList<Burst>;

// The rotor period for a speed in m/s at the standard 2.5 mph rotor, the board's whole ms.
int PeriodFor(double mps) {
    return int(std::lround(1000.0 * 2.5 * 0.44704 / mps));
}

Script Seconds(int from, int count, double mps, int vane = 300, int every = 1) {
    Script out;
    for (int i = 0; i < count; ++i)
        out.append({from + i * every, {PeriodFor(mps)}, vane});
    return out;
}

const QDateTime kStart(QDate(2026, 6, 1), QTime(14, 5, 0));

struct Rig {
    TempFolders folders;
    FixedClock clock{kStart};
    std::unique_ptr<PtyBoard> board = std::make_unique<PtyBoard>();
    FixedSerialPorts ports{{board->slavePath()}};
    platform::ScopedSerialPorts scopedPorts{&ports};
    platform::ScopedClock scopedClock{&clock};
    std::unique_ptr<WindStation> station;
    QList<StationReading> readings;
    QList<WindSecond> seconds;
    QStringList journal;

    explicit Rig(bool qcEnabled) {
        PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(folders.Documents());
        settings::WebEnabled.Set(false);
        settings::Units.Set(QStringLiteral("M/S"));
        settings::QcEnabled.Set(qcEnabled);
        station = std::make_unique<WindStation>();
        QObject::connect(station.get(), &WindStation::readingTaken,
                         [this](const StationReading& r) { readings << r; });
        QObject::connect(station.get(), &WindStation::secondJudged,
                         [this](const WindSecond& s) { seconds << s; });
        QObject::connect(station.get(), &WindStation::outputMessage,
                         [this](const StationMessage& m) {
                             if (m.source.startsWith(QLatin1String("quality")))
                                 journal << m.text;
                         });
        station->Init(0);
    }

    // Each burst at its second of the fixed clock, then the clock moved on so the last
    // seconds are judged.
    bool Play(const Script& script) {
        int lines = int(readings.size());
        for (const Burst& burst : script) {
            clock.now = kStart.addSecs(burst.at);
            QByteArray bytes;
            for (int period : burst.periods)
                bytes += InstrumentLine(period, burst.vane);
            lines += int(burst.periods.size());
            board->write(bytes);
            if (!QTest::qWaitFor([&] { return readings.size() >= lines; }))
                return false;
        }
        clock.now = clock.now.addSecs(wind::WindQuality::NeighbourGapSeconds + 2);
        station->Silence_Check();
        return true;
    }

    const WindSecond* SecondAt(int at) const {
        const qint64 t = kStart.toSecsSinceEpoch() + at;
        for (const WindSecond& s : seconds)
            if (s.t == t)
                return &s;
        return nullptr;
    }
};

QString Show(const wind::QcVerdict& v) {
    return QStringLiteral("%1/%2 [%3]")
        .arg(wind::QcFlagName(v.speed), wind::QcFlagName(v.direction),
             wind::QcReasonNames(v.reasons).join(QLatin1Char(',')));
}

QString At(int second) {
    return kStart.addSecs(second).toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

Q_DECLARE_METATYPE(Script)

class tst_StationQuality : public QObject {
    Q_OBJECT
private slots:
    void fixtures_data();
    void fixtures();
    void settingsReadWhenTheyChange();
};

void tst_StationQuality::fixtures_data() {
    QTest::addColumn<bool>("qcEnabled");
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("second"); // the second whose verdict is checked
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<int>("failed10"); // the live figures' counts afterwards
    QTest::addColumn<int>("suspect10");
    QTest::addColumn<double>("gustAtMost"); // the live gust stays at or below this (m/s)
    QTest::addColumn<QString>("journal");   // the first sentence; empty: none at all
    QTest::addColumn<bool>("refused");      // a reading was refused as it came

    // A 1 ms period: 1,117.6 m/s at the standard rotor, in a second with a good line.
    Script oneMs = Seconds(0, 6, 2.0);
    oneMs[3].periods.append(1);
    QTest::newRow("1 ms period: reading kept out")
        << true << oneMs << 3 << QStringLiteral("pass/pass []") << 0 << 0 << 2.1
        << QStringLiteral("Speed spike of 1,118 m/s at %1 kept out of the statistics").arg(At(3))
        << true;
    Script alone = Seconds(0, 6, 2.0);
    alone[3].periods = {1};
    QTest::newRow("1 ms period alone: failed second")
        << true << alone << 3 << QStringLiteral("fail/fail [range]") << 1 << 0 << 2.1
        << QStringLiteral("Speed spike of 1,118 m/s at %1 kept out of the statistics").arg(At(3))
        << true;
    Script spike = Seconds(0, 6, 2.0);
    spike[3].periods = {PeriodFor(30.0)};
    QTest::newRow("spike of 30 m/s: taken out a second late")
        << true << spike << 3 << QStringLiteral("fail/fail [spike]") << 1 << 0 << 2.1
        << QStringLiteral("Speed spike of 30.2 m/s at %1 kept out of the statistics").arg(At(3))
        << false;
    QTest::newRow("25 m/s step: suspect, counted")
        << true << (Seconds(0, 5, 2.0) + Seconds(5, 5, 27.0)) << 5
        << QStringLiteral("suspect/pass [step]") << 0 << 1 << 28.0
        << QStringLiteral("Speed step of 25.3 m/s at %1 marked suspect").arg(At(5)) << false;
    // Ten minutes at 6 m/s, a line every third second, then three seconds at 18 m/s.
    QTest::newRow("gust factor of 3: suspect, counted")
        << true << (Seconds(0, 200, 6.0, 300, 3) + Seconds(600, 3, 18.0) + Seconds(603, 3, 6.0))
        << 602 << QStringLiteral("suspect/pass [gust factor]") << 0 << 2 << 18.1
        << QStringLiteral("Gust of 18.0 m/s at %1 is 2.9 times the 10-minute mean: marked "
                          "suspect")
               .arg(At(601))
        << false;
    // An hour and a minute of one second a minute, five lines each.
    Script rotor;
    Script vane;
    for (int m = 0; m <= 61; ++m) {
        rotor.append({m * 60, {500, 500, 500, 500, 500}, 100 + (m * 137) % 800});
        const int p = 200 + (m % 5) * 10;
        vane.append({m * 60, {p, p + 3, p + 6, p + 9, p + 12}, 500});
    }
    QTest::newRow("frozen rotor for an hour: speed suspect")
        << true << rotor << 61 * 60 << QStringLiteral("suspect/pass [flat speed]") << 0 << 2 << 2.3
        << QStringLiteral("Rotor speed unchanged for an hour with wind: speed marked suspect (a "
                          "stuck or iced rotor)")
        << false;
    QTest::newRow("vane frozen with wind: direction suspect")
        << true << vane << 61 * 60 << QStringLiteral("pass/suspect [flat direction]") << 0 << 2
        << 6.0 << QStringLiteral("Vane unchanged for an hour with wind: direction marked suspect")
        << false;
    Script calm;
    for (int s = 0; s < 20; ++s)
        calm.append({s, {65535}, 50 + (s * 211) % 900});
    QTest::newRow("calm with a swinging vane: direction not evaluated")
        << true << calm << 10 << QStringLiteral("pass/not evaluated [calm]") << 0 << 0 << 0.0
        << QString() << false;
    Script gusty;
    for (int s = 0; s < 120; ++s)
        gusty.append({s,
                      {PeriodFor(6.0 + 3.0 * std::sin(s / 5.0) + (s % 7) * 0.3)},
                      400 + int(60 * std::sin(s / 9.0))});
    QTest::newRow("gusty wind: all pass") << true << gusty << 60 << QStringLiteral("pass/pass []")
                                          << 0 << 0 << 11.0 << QString() << false;
    Script fiveMs = Seconds(0, 6, 2.0);
    fiveMs[3].periods = {5};
    QTest::newRow("check off: a 5 ms period counts")
        << false << fiveMs << 3 << QStringLiteral("pass/pass []") << 0 << 0 << 1000.0 << QString()
        << false;
}

void tst_StationQuality::fixtures() {
    QFETCH(bool, qcEnabled);
    QFETCH(Script, script);
    QFETCH(int, second);
    QFETCH(QString, verdict);
    QFETCH(int, failed10);
    QFETCH(int, suspect10);
    QFETCH(double, gustAtMost);
    QFETCH(QString, journal);
    QFETCH(bool, refused);
    Rig rig(qcEnabled);
    QVERIFY(rig.board->isOpen());
    QVERIFY(rig.Play(script));

    // Every second with lines reached the outputs once, in order, with its verdict.
    QCOMPARE(rig.seconds.size(), script.size());
    for (qsizetype i = 1; i < rig.seconds.size(); ++i)
        QVERIFY(rig.seconds.at(i - 1).t < rig.seconds.at(i).t);
    const WindSecond* judged = rig.SecondAt(second);
    QVERIFY(judged);
    QCOMPARE(Show(judged->qc), verdict);

    const WindFigures figures = rig.station->Figures();
    QCOMPARE(figures.failed10, failed10);
    QCOMPARE(figures.suspect10, suspect10);
    if (figures.gust)
        QVERIFY2(*figures.gust <= gustAtMost, qPrintable(QString::number(*figures.gust)));
    if (journal.isEmpty()) {
        QCOMPARE(rig.journal, QStringList());
    } else {
        QVERIFY(!rig.journal.isEmpty());
        QCOMPARE(rig.journal.first(), journal);
    }

    // The read-outs show what the board said: its highest speed, whatever the check made of it.
    double highest = 0.0;
    for (const Burst& burst : script)
        for (int period : burst.periods)
            highest = std::max(highest, period > 2500 ? 0.0 : 1000.0 / period * 2.5 * 0.44704);
    QVERIFY(std::abs(rig.readings.last().maxSpeed - highest) < 1e-6);
    // A refused reading says so at once.
    bool said = false;
    for (const StationReading& r : rig.readings)
        said = said || r.qc.speed == wind::QcFlag::Fail;
    QCOMPARE(said, refused);
}

// Thresholds come from the settings whenever they change: a lower plausible maximum refuses
// what the default let through.
void tst_StationQuality::settingsReadWhenTheyChange() {
    Rig rig(true);
    QVERIFY(rig.Play(Seconds(0, 3, 30.0)));
    QVERIFY(rig.readings.last().qc.speed == wind::QcFlag::Pass);
    settings::QcMaxSpeed.Set(QStringLiteral("25"));
    rig.station->ApplyOutputSettings();
    QVERIFY(rig.Play(Seconds(40, 1, 30.0)));
    QCOMPARE(Show(rig.readings.last().qc), QStringLiteral("fail/fail [range]"));
    // A threshold that is not a positive number keeps the default.
    settings::QcMaxSpeed.Set(QStringLiteral("none"));
    rig.station->ApplyOutputSettings();
    QVERIFY(rig.Play(Seconds(80, 1, 30.0)));
    QCOMPARE(Show(rig.readings.last().qc), QStringLiteral("pass/pass []"));
}

QTEST_GUILESS_MAIN(tst_StationQuality)
#include "tst_station_quality.moc"
