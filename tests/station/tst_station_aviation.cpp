// SPDX-License-Identifier: GPL-3.0-or-later
// The aviation wind as the station keeps it, fed through a pseudo-terminal board: the group is
// made of the judged seconds (a failed one left out, a silent board missing) and the runways
// come from the settings.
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

#include <QTest>

#include <cmath>
#include <memory>

namespace {

const QDateTime kStart(QDate(2026, 6, 1), QTime(14, 5, 0));
constexpr double kKnot = 1852.0 / 3600.0;

// The rotor period for a speed in m/s at the standard 2.5 mph rotor, the board's whole ms.
int PeriodFor(double mps) {
    return int(std::lround(1000.0 * 2.5 * 0.44704 / mps));
}

struct Rig {
    TempFolders folders;
    FixedClock clock{kStart};
    std::unique_ptr<PtyBoard> board = std::make_unique<PtyBoard>();
    FixedSerialPorts ports{{board->slavePath()}};
    platform::ScopedSerialPorts scopedPorts{&ports};
    platform::ScopedClock scopedClock{&clock};
    std::unique_ptr<WindStation> station;
    QList<StationReading> readings;

    Rig() {
        PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(folders.Documents());
        settings::WebEnabled.Set(false);
        settings::Units.Set(QStringLiteral("M/S"));
        settings::AviationRunways.Set(QStringLiteral("09/27 087 15; 18/36 177"));
        settings::AviationVariation.Set(QStringLiteral("-3"));
        station = std::make_unique<WindStation>();
        QObject::connect(station.get(), &WindStation::readingTaken,
                         [this](const StationReading& r) { readings << r; });
        station->Init(0);
    }

    // One line a second for `seconds` seconds from `from` (a period of 1 ms at `spikeAt`),
    // then the clock moved on so the last seconds are judged.
    bool Play(int from, int seconds, double mps, int spikeAt = -1) {
        for (int i = 0; i < seconds; ++i) {
            clock.now = kStart.addSecs(from + i);
            const qsizetype before = readings.size();
            board->write(InstrumentLine(from + i == spikeAt ? 1 : PeriodFor(mps), 300));
            if (!QTest::qWaitFor([&] { return readings.size() > before; }))
                return false;
        }
        clock.now = clock.now.addSecs(wind::WindQuality::NeighbourGapSeconds + 2);
        station->Silence_Check();
        return true;
    }
};

} // namespace

class tst_StationAviation : public QObject {
    Q_OBJECT
private slots:
    void groupAndRunwaysFromJudgedSeconds();
    void silentBoardIsMissing();
};

void tst_StationAviation::groupAndRunwaysFromJudgedSeconds() {
    Rig rig;
    // 12 kt for ten minutes, with one reading the quality check refuses (about 1,100 m/s).
    const double mps = 12 * kKnot;
    QVERIFY(rig.Play(0, 600, mps, 300));
    const AviationReport r = rig.station->Aviation();
    const int direction = rig.readings.last().directionDegrees;
    const int ddd = wind::MetarWind::RoundDirection(direction);
    // The board's whole-millisecond period gives a speed a little off 12 kt; it still rounds
    // to 12, and the refused reading is in no figure.
    QCOMPARE(r.metar.text,
             QStringLiteral("%1").arg(ddd, 3, 10, QLatin1Char('0')) + QStringLiteral("12KT"));
    QCOMPARE(r.local.text, r.metar.text);
    QVERIFY(r.metar.goodShare > 0.99);
    QVERIFY(*r.metar.maxGustMps < mps * 1.05);
    QCOMPARE(r.runways.size(), 2);
    QCOMPARE(r.ends.size(), 4);
    QCOMPARE(r.ends[0].designator, QStringLiteral("09"));
    QCOMPARE(r.ends[0].headingMagnetic, 90.0);
    const double theta = (direction - 87.0) * M_PI / 180.0;
    QVERIFY(std::fabs(*r.ends[0].crosswindMps -
                      r.local.meanMps * std::sin((*r.local.direction - 87.0) * M_PI / 180.0)) <
            1e-9);
    QVERIFY(std::fabs(std::sin(theta) * 12 - *r.ends[0].crosswindMps / kKnot) < 0.5);
    QVERIFY(r.ends[0].crosswindLimitMps);
    QVERIFY(!r.ends[2].crosswindLimitMps);
    QVERIFY(r.runwayErrors.isEmpty());
}

void tst_StationAviation::silentBoardIsMissing() {
    Rig rig;
    QVERIFY(rig.Play(0, 300, 6.0));
    QCOMPARE(rig.station->Aviation().metar.text, QStringLiteral("/////KT")); // half the period
    rig.clock.now = kStart.addSecs(1000);
    const AviationReport later = rig.station->Aviation();
    QCOMPARE(later.metar.text, QStringLiteral("/////KT"));
    QCOMPARE(later.local.text, QStringLiteral("/////KT"));
    QVERIFY(later.ends[0].side.isEmpty());
    QVERIFY(!later.ends[0].crosswindMps);
}

QTEST_GUILESS_MAIN(tst_StationAviation)
#include "tst_station_aviation.moc"
