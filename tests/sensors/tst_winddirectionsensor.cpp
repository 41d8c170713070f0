// SPDX-License-Identifier: GPL-3.0-or-later
// Wind direction sensor: calibration scaling with clamping, inversion, adjustment, the circular
// moving mean, the compass points, and readings or settings far outside the sane range.
#include "sensors/WindDirectionSensor.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

constexpr qint32 kMax = std::numeric_limits<qint32>::max();
constexpr qint32 kMin = std::numeric_limits<qint32>::min();

// Opens the smoothing window for the cases that check its length.
class DirectionProbe : public WindDirectionSensor {
public:
    using WindDirectionSensor::DirectionDataList;
    using WindDirectionSensor::pRawWindDirVal;
    using WindDirectionSensor::WindDirectionSensor;
};

} // namespace

class TstWindDirectionSensor : public QObject {
    Q_OBJECT
private slots:
    void newSensorReportsNorth();
    void oneReading_data();
    void oneReading();
    void smoothing_data();
    void smoothing();
    void smoothingMatchesPlainTrigonometry();
    void hugeSmoothingIsBounded();
    void compassPoint_data();
    void compassPoint();
    void compassPointsCoverTheCircle();
};

void TstWindDirectionSensor::newSensorReportsNorth() {
    WindDirectionSensor sensor(QStringLiteral("WindDir"), 1, 10, 15, 972, 50, true);
    QCOMPARE(sensor.Name(), QStringLiteral("WindDir"));
    QCOMPARE(sensor.Index(), 1);
    QCOMPARE(sensor.pMaxVoltCal, 972);
    QCOMPARE(sensor.pMinVoltCal, 50);
    QCOMPARE(sensor.pDirInvert, true);
    QCOMPARE(sensor.GetDirectionAsDegrees(), 0);
    QCOMPARE(sensor.GetDirectionAsText(), QStringLiteral("N"));
}

void TstWindDirectionSensor::oneReading_data() {
    // One reading into a new sensor with no smoothing (length 1 unless given).
    QTest::addColumn<qint32>("minCal");
    QTest::addColumn<qint32>("maxCal");
    QTest::addColumn<bool>("invert");
    QTest::addColumn<qint32>("adjust");
    QTest::addColumn<qint32>("smoothing");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<qint32>("degrees");
    QTest::addColumn<QString>("point");

    QTest::newRow("minimum calibration is 0") << 50 << 972 << false << 0 << 1 << "50" << 0 << "N";
    QTest::newRow("maximum calibration is 359")
        << 50 << 972 << false << 0 << 1 << "972" << 359 << "N";
    QTest::newRow("middle drops the fraction of 179.5")
        << 50 << 972 << false << 0 << 1 << "511" << 179 << "S";
    QTest::newRow("below calibration clamps to 0")
        << 50 << 972 << false << 0 << 1 << "20" << 0 << "N";
    QTest::newRow("above calibration clamps to 359")
        << 50 << 972 << false << 0 << 1 << "1023" << 359 << "N";
    QTest::newRow("inverted middle") << 50 << 972 << true << 0 << 1 << "511" << 181 << "S";
    QTest::newRow("inverted 0 stays 0") << 50 << 972 << true << 0 << 1 << "50" << 0 << "N";
    QTest::newRow("inverted maximum") << 50 << 972 << true << 0 << 1 << "972" << 1 << "N";
    QTest::newRow("fraction of the reading dropped")
        << 50 << 972 << false << 0 << 1 << "511.9" << 179 << "S";

    // Calibration 0 to 359 maps readings one to one, to show the adjustment alone.
    QTest::newRow("negative adjustment wraps once")
        << 0 << 359 << false << -20 << 1 << "10" << 350 << "N";
    QTest::newRow("adjustment past 359 counts as its turn")
        << 0 << 359 << false << 20 << 1 << "350" << 10 << "N";
    QTest::newRow("adjustment on an inverted reading")
        << 0 << 359 << true << 90 << 1 << "90" << 0 << "N";

    QTest::newRow("equal calibration values scale to 0 and keep the adjustment")
        << 500 << 500 << false << 30 << 1 << "700" << 30 << "N/NE";
    QTest::newRow("reversed calibration scales to 0 and keeps the adjustment")
        << 972 << 50 << false << -90 << 15 << "511" << 270 << "W";
    QTest::newRow("letters read as 0 and clamp")
        << 50 << 972 << false << 0 << 1 << "abc" << 0 << "N";
    QTest::newRow("empty field") << 50 << 972 << false << 0 << 1 << "" << 0 << "N";
    QTest::newRow("reading beyond Int32 clamps")
        << 50 << 972 << false << 0 << 1 << "99999999999" << 359 << "N";
    QTest::newRow("reading below Int32 clamps")
        << 50 << 972 << false << 0 << 1 << "-99999999999" << 0 << "N";
    QTest::newRow("full Int32 calibration, top reading")
        << kMin << kMax << false << 0 << 1 << "2147483647" << 359 << "N";
    QTest::newRow("full Int32 calibration, middle reading")
        << kMin << kMax << false << 0 << 1 << "0" << 179 << "S";
    QTest::newRow("largest adjustment") << 50 << 972 << false << kMax << 1 << "972" << 126 << "SE";
    QTest::newRow("smallest adjustment") << 50 << 972 << false << kMin << 1 << "50" << 232 << "SW";
    QTest::newRow("smoothing 0 acts as 1") << 0 << 359 << false << 0 << 0 << "90" << 90 << "E";
    QTest::newRow("negative smoothing acts as 1")
        << 0 << 359 << false << 0 << -7 << "90" << 90 << "E";
    QTest::newRow("first reading fills the window")
        << 0 << 359 << false << 0 << 15 << "90" << 90 << "E";
}

void TstWindDirectionSensor::oneReading() {
    QFETCH(qint32, minCal);
    QFETCH(qint32, maxCal);
    QFETCH(bool, invert);
    QFETCH(qint32, adjust);
    QFETCH(qint32, smoothing);
    QFETCH(QString, reading);
    QFETCH(qint32, degrees);
    QFETCH(QString, point);
    DirectionProbe sensor(QStringLiteral("WindDir"), 1, adjust, smoothing, maxCal, minCal, invert);
    sensor.ProcessMeasurement(reading);
    QCOMPARE(sensor.GetDirectionAsDegrees(), degrees);
    QCOMPARE(sensor.GetDirectionAsText(), point);
    QCOMPARE(sensor.DirectionDataList.size(), qMax(smoothing, 1));
}

void TstWindDirectionSensor::smoothing_data() {
    // Readings in degrees (calibration 0 to 359); `degrees` is reported after each.
    QTest::addColumn<qint32>("smoothing");
    QTest::addColumn<QStringList>("readings");
    QTest::addColumn<QList<qint32>>("degrees");
    QTest::newRow("across north averages to north")
        << 2 << QStringList{"350", "10"} << QList<qint32>{350, 0};
    QTest::newRow("window of three lags the wind")
        << 3 << QStringList{"0", "90", "90", "90"} << QList<qint32>{0, 27, 63, 90};
    QTest::newRow("no smoothing follows at once")
        << 1 << QStringList{"10", "200", "359"} << QList<qint32>{10, 200, 359};
    QTest::newRow("smoothing 0 follows at once")
        << 0 << QStringList{"10", "200", "359"} << QList<qint32>{10, 200, 359};
    QTest::newRow("opposite directions half each")
        << 2 << QStringList{"90", "270", "270"} << QList<qint32>{90, 180, 270};
}

void TstWindDirectionSensor::smoothing() {
    QFETCH(qint32, smoothing);
    QFETCH(QStringList, readings);
    QFETCH(QList<qint32>, degrees);
    WindDirectionSensor sensor(QStringLiteral("WindDir"), 1, 0, smoothing, 359, 0, false);
    for (qsizetype i = 0; i < readings.size(); ++i) {
        sensor.ProcessMeasurement(readings[i]);
        QVERIFY2(
            sensor.GetDirectionAsDegrees() == degrees[i],
            qPrintable(
                QStringLiteral("reading %1 gave %2").arg(i).arg(sensor.GetDirectionAsDegrees())));
    }
}

// The sensor may speed up its circular mean, but must report what the plain computation over
// the window gives: sine and cosine of entry * pi / 180, summed oldest first.
void TstWindDirectionSensor::smoothingMatchesPlainTrigonometry() {
    for (const qint32 adjust : {0, 179, -179}) {
        for (const qint32 length : {1, 2, 5, 15}) {
            WindDirectionSensor sensor(QStringLiteral("WindDir"), 1, adjust, length, 972, 50,
                                       adjust < 0);
            QList<qint32> window;
            quint32 seed = 12345;
            for (int i = 0; i < 3000; ++i) {
                seed = seed * 1664525u + 1013904223u;
                const int reading = static_cast<int>(seed >> 22); // 0 to 1023
                sensor.ProcessMeasurement(QString::number(reading));

                qint32 scaled =
                    static_cast<qint32>((std::clamp(reading, 50, 972) - 50) * 359 / 922.0);
                if (adjust < 0 && scaled > 0)
                    scaled = 360 - scaled;
                qint32 direction = scaled + adjust;
                if (direction < 0)
                    direction += 360;
                if (window.isEmpty())
                    window.fill(direction, length);
                window.removeFirst();
                window.append(direction);
                double sines = 0;
                double cosines = 0;
                for (qint32 entry : window) {
                    sines += std::sin(entry * 3.141592653589793 / 180);
                    cosines += std::cos(entry * 3.141592653589793 / 180);
                }
                double angle = std::round(std::atan2(sines, cosines) * 180 / 3.141592653589793);
                if (angle < 0)
                    angle += 360;
                QCOMPARE(sensor.GetDirectionAsDegrees(), static_cast<qint32>(angle));
            }
        }
    }
}

// A hand-edited preferences file may ask for any length; filling the window must not try to
// hold billions of entries.
void TstWindDirectionSensor::hugeSmoothingIsBounded() {
    DirectionProbe sensor(QStringLiteral("WindDir"), 1, 0, kMax, 359, 0, false);
    sensor.ProcessMeasurement(QStringLiteral("90"));
    QCOMPARE(sensor.DirectionDataList.size(), WindDirectionSensor::MaxSmoothing);
    QCOMPARE(sensor.GetDirectionAsDegrees(), 90);
    sensor.ProcessMeasurement(QStringLiteral("180"));
    QCOMPARE(sensor.DirectionDataList.size(), WindDirectionSensor::MaxSmoothing);
    QCOMPARE(sensor.GetDirectionAsDegrees(), 90);
    QCOMPARE(sensor.pRawWindDirVal, 180);
}

void TstWindDirectionSensor::compassPoint_data() {
    QTest::addColumn<qint32>("degrees");
    QTest::addColumn<QString>("point");
    const struct {
        qint32 degrees;
        const char* point;
    } rows[] = {
        {0, "N"},      {11, "N"},     {12, "N/NE"},  {33, "N/NE"},  {34, "NE"},    {56, "NE"},
        {57, "E/NE"},  {78, "E/NE"},  {79, "E"},     {101, "E"},    {102, "E/SE"}, {123, "E/SE"},
        {124, "SE"},   {146, "SE"},   {147, "S/SE"}, {168, "S/SE"}, {169, "S"},    {191, "S"},
        {192, "S/SW"}, {213, "S/SW"}, {214, "SW"},   {236, "SW"},   {237, "W/SW"}, {258, "W/SW"},
        {259, "W"},    {281, "W"},    {282, "W/NW"}, {303, "W/NW"}, {304, "NW"},   {326, "NW"},
        {327, "N/NW"}, {348, "N/NW"}, {349, "N"},    {359, "N"},    {-5, "N"},     {400, "N"},
        {kMin, "N"},   {kMax, "N"},
    };
    for (const auto& row : rows)
        QTest::addRow("%d is %s", row.degrees, row.point) << row.degrees << row.point;
}

void TstWindDirectionSensor::compassPoint() {
    QFETCH(qint32, degrees);
    QFETCH(QString, point);
    QCOMPARE(WindDirectionSensor::CompassPoint(degrees), point);
}

void TstWindDirectionSensor::compassPointsCoverTheCircle() {
    QHash<QString, int> counts;
    for (qint32 d = 0; d < 360; ++d)
        ++counts[WindDirectionSensor::CompassPoint(d)];
    QCOMPARE(counts.size(), 16);
    for (const char* main : {"N", "NE", "E", "SE", "S", "SW", "W", "NW"})
        QCOMPARE(counts.value(QLatin1String(main)), 23);
    for (const char* between : {"N/NE", "E/NE", "E/SE", "S/SE", "S/SW", "W/SW", "W/NW", "N/NW"})
        QCOMPARE(counts.value(QLatin1String(between)), 22);
}

QTEST_GUILESS_MAIN(TstWindDirectionSensor)
#include "tst_winddirectionsensor.moc"
