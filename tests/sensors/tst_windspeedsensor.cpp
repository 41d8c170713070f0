// SPDX-License-Identifier: GPL-3.0-or-later
// Wind speed sensor: rotor period to speed in each unit, the statistics with their time stamps,
// the latched alarm, reset, and the log texts.
#include "sensors/WindSpeedSensor.h"

#include "FixedClock.h"
#include "SpeedProbe.h"
#include "platform/Platform.h"

#include <QtTest>

#include <limits>
#include <memory>

namespace {
// Every test's clock starts at this moment, so any stamp the sensor takes before the first Tick
// equals kStart, as creationState checks.
const QDateTime kStart(QDate(2008, 6, 1), QTime(14, 5, 0));
}

class TstWindSpeedSensor : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void conversion_data();
    void conversion();
    void unitsKeptAsWritten_data();
    void unitsKeptAsWritten();
    void creationState();

    void maxAndMinStampedWhenReached();
    void firstReadingOfZeroKeepsResetTime();
    void alarmLatches_data();
    void alarmLatches();
    void resetStartsAfresh();
    void countBeyondInt32KeepsMinimum();

    void logString_data();
    void logString();
    void headerString();

private:
    // Moves the clock on by `seconds` and returns the new time.
    QDateTime Tick(int seconds = 1) {
        pClock.now = pClock.now.addSecs(seconds);
        return pClock.now;
    }

    // The time the sensor reads through the platform while pScopedClock is alive; only init and
    // Tick move it.
    FixedClock pClock;
    // Built on pClock's address; members are destroyed in reverse order of declaration, so even
    // without cleanup this goes before pClock.
    std::unique_ptr<platform::ScopedClock> pScopedClock;
};

void TstWindSpeedSensor::init() {
    // Rewinding here gives each test the same start whatever earlier tests ticked.
    pClock.now = kStart;
    pScopedClock = std::make_unique<platform::ScopedClock>(&pClock);
}

void TstWindSpeedSensor::cleanup() {
    // Destroying the ScopedClock ends its hold on pClock before the next init builds a fresh one.
    pScopedClock.reset();
}

void TstWindSpeedSensor::conversion_data() {
    QTest::addColumn<double>("rotor");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("period");
    QTest::addColumn<double>("speed");
    QTest::newRow("MPH at one pulse a second") << 2.5 << "MPH"
                                               << "1000" << 2.5;
    QTest::newRow("KPH at one pulse a second") << 2.5 << "KPH"
                                               << "1000" << 4.02336;
    QTest::newRow("M/S at one pulse a second") << 2.5 << "M/S"
                                               << "1000" << 1.1176;
    QTest::newRow("Knots at one pulse a second") << 2.5 << "Knots"
                                                 << "1000" << 2.172440605;
    QTest::newRow("unit in other letter case") << 2.5 << "kph"
                                               << "1000" << 4.02336;
    QTest::newRow("unknown unit converts in MPH") << 2.5 << "Furlongs"
                                                  << "1000" << 2.5;
    // "500.0" gives 2.5 × 1000 / 500 = 5.0, so the period text may carry a decimal point.
    QTest::newRow("fractional period") << 2.5 << "MPH"
                                       << "500.0" << 5.0;
    // 2.5 × 1000 / 2500 = 1.0 MPH still counts, while 2501 gives about 0.9996 MPH and reads 0.
    QTest::newRow("period at the calm limit is 1 MPH") << 2.5 << "MPH"
                                                       << "2500" << 1.0;
    QTest::newRow("period past the calm limit is calm") << 2.5 << "MPH"
                                                        << "2501" << 0.0;
    // 2600 gives 0.96 MPH, about 1.55 KPH, yet reads 0: the calm limit applies to the MPH value,
    // not the converted one.
    QTest::newRow("below 1 MPH is calm in KPH too") << 2.5 << "KPH"
                                                    << "2600" << 0.0;
    QTest::newRow("zero period is calm") << 2.5 << "MPH"
                                         << "0" << 0.0;
    QTest::newRow("negative period is calm") << 2.5 << "MPH"
                                             << "-500" << 0.0;
    // Text that does not parse, and the empty text below, count as period 0 and so as calm.
    QTest::newRow("letters read as period 0") << 2.5 << "MPH"
                                              << "abc" << 0.0;
    QTest::newRow("empty field") << 2.5 << "MPH"
                                 << "" << 0.0;
    // "1e400" is beyond the double range, and "1e300" below leaves a speed far under 1 MPH; both
    // read 0.
    QTest::newRow("overflowing period text") << 2.5 << "MPH"
                                             << "1e400" << 0.0;
    QTest::newRow("huge period is calm") << 2.5 << "MPH"
                                         << "1e300" << 0.0;
    // 1e300 × 1000 / 1e-300 is beyond the double range, and such a speed reads 0 rather than
    // infinity.
    QTest::newRow("infinite speed is calm") << 1e300 << "KPH"
                                            << "1e-300" << 0.0;
    // A negative factor gives a negative speed, which reads 0 like a negative period.
    QTest::newRow("negative rotor factor is calm") << -2.5 << "MPH"
                                                   << "1000" << 0.0;
}

void TstWindSpeedSensor::conversion() {
    QFETCH(double, rotor);
    QFETCH(QString, units);
    QFETCH(QString, period);
    QFETCH(double, speed);
    // The arguments, as creationState reads them back, are name, active, index, rotor factor, unit
    // text, alarm value and average method.
    WindSpeedSensor sensor(QStringLiteral("WindSpeedDisplay"), true, 0, rotor, units, 100, 0);
    sensor.ProcessMeasurement(period);
    QCOMPARE(sensor.GetCurrentSpeed(), speed);
    // With a single reading the maximum and the average equal the current speed, so all three must
    // match the row.
    QCOMPARE(sensor.GetMaxSpeed(), speed);
    QCOMPARE(sensor.GetAverageSpeed(), speed);
}

// Units matched without regard to letter case keep the text as given; anything else, a unit with a
// blank before it included, falls back to "MPH" and its factor.
void TstWindSpeedSensor::unitsKeptAsWritten_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored"); // the text shown, logged and posted
    QTest::addColumn<double>("speed");   // rotor factor 2.5, one pulse a second
    QTest::newRow("MPH") << "MPH"
                         << "MPH" << 2.5;
    QTest::newRow("KPH") << "KPH"
                         << "KPH" << 4.02336;
    QTest::newRow("M/S") << "M/S"
                         << "M/S" << 1.1176;
    QTest::newRow("Knots") << "Knots"
                           << "Knots" << 2.172440605;
    QTest::newRow("lower case kph") << "kph"
                                    << "kph" << 4.02336;
    QTest::newRow("lower case m/s") << "m/s"
                                    << "m/s" << 1.1176;
    QTest::newRow("upper case KNOTS") << "KNOTS"
                                      << "KNOTS" << 2.172440605;
    QTest::newRow("mixed case mPh") << "mPh"
                                    << "mPh" << 2.5;
    QTest::newRow("unknown unit") << "Furlongs"
                                  << "MPH" << 2.5;
    QTest::newRow("blank around a unit is no unit") << " kph"
                                                    << "MPH" << 2.5;
    QTest::newRow("empty") << ""
                           << "MPH" << 2.5;
}

void TstWindSpeedSensor::unitsKeptAsWritten() {
    QFETCH(QString, given);
    QFETCH(QString, stored);
    QFETCH(double, speed);
    WindSpeedSensor sensor(QStringLiteral("WindSpeedLog"), true, 0, 2.5, given, 100, 0);
    QCOMPARE(sensor.Units(), stored);
    sensor.ProcessMeasurement(QStringLiteral("1000"));
    QCOMPARE(sensor.GetCurrentSpeed(), speed);
    // Assigning again replaces both the text and the factor.
    sensor.Units(QStringLiteral("Knots"));
    // Knots comes first so that the final assignment must replace a different unit rather than
    // leave the constructor's in place.
    sensor.Units(given);
    QCOMPARE(sensor.Units(), stored);
    sensor.ProcessMeasurement(QStringLiteral("1000"));
    QCOMPARE(sensor.GetCurrentSpeed(), speed);
}

// Settings unlike those used elsewhere, so each getter is seen to return its own argument.
void TstWindSpeedSensor::creationState() {
    WindSpeedSensor sensor(QStringLiteral("WindSpeedLog"), false, 0, 3.5, QStringLiteral("M/S"), 40,
                           3);
    QCOMPARE(sensor.Name(), QStringLiteral("WindSpeedLog"));
    QCOMPARE(sensor.IsActive(), false);
    QCOMPARE(sensor.Index(), 0);
    QCOMPARE(sensor.RotorVal(), 3.5);
    QCOMPARE(sensor.Units(), QStringLiteral("M/S"));
    QCOMPARE(sensor.AlarmValue(), 40.0);
    QCOMPARE(sensor.AverageMethod(), 3);
    QCOMPARE(sensor.AlarmStatus(), false);
    QCOMPARE(sensor.MeasurementCount(), 0);
    QCOMPARE(sensor.GetCurrentSpeed(), 0.0);
    QCOMPARE(sensor.GetMaxSpeed(), 0.0);
    QCOMPARE(sensor.GetMinSpeed(), 0.0);
    QCOMPARE(sensor.GetAverageSpeed(), 0.0);
    QVERIFY(sensor.pSpeedData.isEmpty());
    // All three stamps come from the platform clock at construction, which init left at kStart.
    QCOMPARE(sensor.GetResetDT(), kStart);
    QCOMPARE(sensor.GetMinDT(), kStart);
    QCOMPARE(sensor.GetMaxDT(), kStart);
}

// Min and max stamps move only when a reading strictly beats the stored value; the first reading
// after a reset sets both.
void TstWindSpeedSensor::maxAndMinStampedWhenReached() {
    SpeedProbe sensor;
    // The reset is one tick after kStart, so its stamp differs from one taken at construction.
    const QDateTime resetAt = Tick();
    sensor.Reset();
    QCOMPARE(sensor.GetResetDT(), resetAt);

    const QDateTime first = Tick();
    // The first reading sets the minimum even though 5 is above the 0 a reset leaves.
    sensor.Feed({5});
    QCOMPARE(sensor.GetMinSpeed(), 5.0);
    QCOMPARE(sensor.GetMinDT(), first);
    QCOMPARE(sensor.GetMaxDT(), first);

    const QDateTime second = Tick();
    sensor.Feed({7});
    Tick();
    sensor.Feed({7}); // an equal speed is no new maximum
    const QDateTime fourth = Tick();
    sensor.Feed({3});
    Tick();
    sensor.Feed({3}); // an equal speed is no new minimum

    // Five readings, 5, 7, 7, 3, 3: the maximum keeps the second reading's time and the minimum
    // the fourth's.
    QCOMPARE(sensor.MeasurementCount(), 5);
    QCOMPARE(sensor.GetMaxSpeed(), 7.0);
    QCOMPARE(sensor.GetMaxDT(), second);
    QCOMPARE(sensor.GetMinSpeed(), 3.0);
    QCOMPARE(sensor.GetMinDT(), fourth);
    QCOMPARE(sensor.GetCurrentSpeed(), 3.0);
    QCOMPARE(sensor.GetResetDT(), resetAt);
}

// A first reading of 0 changes neither value a reset leaves, so both stamps stay at the reset
// time, though the reading is still counted.
void TstWindSpeedSensor::firstReadingOfZeroKeepsResetTime() {
    SpeedProbe sensor;
    const QDateTime resetAt = Tick();
    sensor.Reset();
    Tick();
    sensor.Feed({0});
    QCOMPARE(sensor.GetMinSpeed(), 0.0);
    QCOMPARE(sensor.GetMaxSpeed(), 0.0);
    QCOMPARE(sensor.GetMinDT(), resetAt);
    QCOMPARE(sensor.GetMaxDT(), resetAt);
    QCOMPARE(sensor.MeasurementCount(), 1);
}

// The alarm is raised when a reading beats the stored maximum and is at least the alarm value, and
// stays up until a reset: in the first row 99.9 stays quiet, 100 raises it and 20 leaves it up.
void TstWindSpeedSensor::alarmLatches_data() {
    // Steps are speeds, or "reset"; `raised` is the alarm status after each step.
    QTest::addColumn<int>("alarmValue");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<bool>>("raised");
    QTest::newRow("raised at the alarm value, kept, cleared by reset, raised again")
        << 100 << QStringList{"99.9", "100", "20", "reset", "100"}
        << QList<bool>{false, true, true, false, true};
    // After the reset the maximum is 0 again, so 10 leaves the alarm down and 60, a new maximum,
    // raises it.
    QTest::newRow("only a new maximum raises it")
        << 50 << QStringList{"60", "reset", "10", "60", "60"}
        << QList<bool>{true, false, false, true, true};
    // With alarm value 0, readings of 0 do not beat the maximum of 0, so only 0.1 raises it.
    QTest::newRow("alarm value 0: first speed above 0 raises it")
        << 0 << QStringList{"0", "0", "0.1"} << QList<bool>{false, false, true};
}

void TstWindSpeedSensor::alarmLatches() {
    QFETCH(int, alarmValue);
    QFETCH(QStringList, steps);
    QFETCH(QList<bool>, raised);
    // The probe's first argument is the average method and the second the alarm value, as
    // resetStartsAfresh reads them back.
    SpeedProbe sensor(0, alarmValue);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // Every other step goes through ProcessMeasurement; the status is checked after each step,
        // with its index in the failure text.
        if (steps[i] == QLatin1String("reset"))
            sensor.Reset();
        else
            sensor.ProcessMeasurement(steps[i]);
        QVERIFY2(sensor.AlarmStatus() == raised[i], qPrintable(QStringLiteral("step %1").arg(i)));
    }
}

void TstWindSpeedSensor::resetStartsAfresh() {
    // Reset is checked under averaging methods 0 and 3 alike.
    for (qint32 method : {0, 3}) {
        SpeedProbe sensor(method, 10);
        // 12 is above the alarm value 10, so the alarm is up before the reset.
        sensor.Feed({4, 12, 8});
        QVERIFY(sensor.AlarmStatus());
        // Sixty seconds on, so the reset stamps cannot equal any reading's time.
        const QDateTime resetAt = Tick(60);
        sensor.Reset();
        QCOMPARE(sensor.GetResetDT(), resetAt);
        QCOMPARE(sensor.GetMinDT(), resetAt);
        QCOMPARE(sensor.GetMaxDT(), resetAt);
        QCOMPARE(sensor.GetCurrentSpeed(), 0.0);
        QCOMPARE(sensor.GetMaxSpeed(), 0.0);
        QCOMPARE(sensor.GetMinSpeed(), 0.0);
        QCOMPARE(sensor.MeasurementCount(), 0);
        QCOMPARE(sensor.GetAverageSpeed(), 0.0);
        QCOMPARE(sensor.pSpeedSum, 0.0);
        QVERIFY(sensor.pSpeedData.isEmpty());
        QVERIFY(!sensor.AlarmStatus());
        // Settings survive a reset.
        QCOMPARE(sensor.Name(), QStringLiteral("Probe"));
        QCOMPARE(sensor.AverageMethod(), method);
        QCOMPARE(sensor.AlarmValue(), 10.0);
        QCOMPARE(sensor.Units(), QStringLiteral("MPH"));
        // The next reading is the first again: it sets the minimum.
        sensor.Feed({6});
        // 6 is above the 0 left by the reset, so only first-reading handling can make it the
        // minimum.
        QCOMPARE(sensor.GetMinSpeed(), 6.0);
    }
}

// A display sensor left running for months at the board's full rate passes 2^31 readings; the
// count must neither wrap (which would make a later reading look like the first) nor break the
// mean.
void TstWindSpeedSensor::countBeyondInt32KeepsMinimum() {
    SpeedProbe sensor;
    sensor.Feed({5, 2});
    // 2^31 − 1 readings averaging 4 are forced straight into the count and the sum.
    const qint64 big = std::numeric_limits<qint32>::max();
    sensor.pMeasurementCount = big;
    sensor.pSpeedSum = 4.0 * static_cast<double>(big);
    // This takes the count to 2^31; the mean becomes (4 × (2^31 − 1) + 9) / 2^31 ≈ 4.0000000023,
    // inside the range checked below.
    sensor.Feed({9});
    // Minimum 2 with maximum 9 shows 9 was taken as an ordinary reading, not a first one.
    QCOMPARE(sensor.GetMinSpeed(), 2.0);
    QCOMPARE(sensor.GetMaxSpeed(), 9.0);
    // The count reported stays at the qint32 maximum even though 2^31 readings were counted.
    QCOMPARE(sensor.MeasurementCount(), std::numeric_limits<qint32>::max());
    QVERIFY(sensor.GetAverageSpeed() > 4.0 && sensor.GetAverageSpeed() < 4.001);
}

// The log line is current, average (sum / count), maximum and minimum with one decimal each: 10 /
// 4 gives the 2.5.
void TstWindSpeedSensor::logString_data() {
    QTest::addColumn<double>("current");
    QTest::addColumn<double>("sum");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("min");
    QTest::addColumn<QString>("expected");
    QTest::newRow("rounded to tenths") << 3.14159 << 10.0 << 4 << 10.0 << 0.0 << "3.1,2.5,10.0,0.0";
    // The row requires 0.25, 0.45, 12.35 and 0.05 to round up to 0.3, 0.5, 12.4 and 0.1.
    QTest::newRow("halves round up") << 0.25 << 0.45 << 1 << 12.35 << 0.05 << "0.3,0.5,12.4,0.1";
    // With count 0 the average is written as 0.0 rather than dividing by zero.
    QTest::newRow("no readings") << 0.0 << 0.0 << 0 << 0.0 << 0.0 << "0.0,0.0,0.0,0.0";
    // A thousands separator would clash with the commas between the fields.
    QTest::newRow("no group separators")
        << 1234.56 << 1234.56 << 1 << 1234.56 << 1234.56 << "1234.6,1234.6,1234.6,1234.6";
}

void TstWindSpeedSensor::logString() {
    QFETCH(double, current);
    QFETCH(double, sum);
    QFETCH(int, count);
    QFETCH(double, max);
    QFETCH(double, min);
    QFETCH(QString, expected);
    SpeedProbe sensor;
    // Fields are set directly so the formatting is tested apart from conversion and statistics.
    sensor.pCurrentSpeed = current;
    sensor.pSpeedSum = sum;
    sensor.pMeasurementCount = count;
    sensor.pMax = max;
    sensor.pMin = min;
    QCOMPARE(sensor.GetLogString(), expected);
}

// The header names the four log fields in the order GetLogString writes them.
void TstWindSpeedSensor::headerString() {
    WindSpeedSensor sensor(QStringLiteral("WindSpeedLog"), true, 0, 2.5, QStringLiteral("MPH"), 100,
                           2);
    QCOMPARE(sensor.GetHeaderString(),
             QStringLiteral("CurrentSpeed,AverageSpeed,MaxSpeed,MinSpeed"));
}

QTEST_GUILESS_MAIN(TstWindSpeedSensor)
#include "tst_windspeedsensor.moc"
