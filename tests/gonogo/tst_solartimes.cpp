// SPDX-License-Identifier: GPL-3.0-or-later
// Sunrise and sunset by NOAA's solar equations against published times for a few places and
// dates (to within two minutes), and the polar day and night.
#include "gonogo/SolarTimes.h"

#include <QDateTime>
#include <QtTest>

class TestSolarTimes : public QObject {
    Q_OBJECT

private slots:
    void againstPublishedTimes_data();
    void againstPublishedTimes();
    void polarDayAndNight();
    void badPlacesGiveNothing();
};

namespace {

qint64 Utc(const QString& text) {
    return QDateTime::fromString(text, Qt::ISODate).toSecsSinceEpoch();
}

} // namespace

void TestSolarTimes::againstPublishedTimes_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("sunrise"); // UTC
    QTest::addColumn<QString>("sunset");
    QTest::newRow("Greenwich, June solstice")
        << QDate(2024, 6, 20) << 51.4779 << -0.0015 << QStringLiteral("2024-06-20T03:43:00Z")
        << QStringLiteral("2024-06-20T20:21:00Z");
    QTest::newRow("New York, December solstice")
        << QDate(2024, 12, 21) << 40.7128 << -74.0060 << QStringLiteral("2024-12-21T12:16:30Z")
        << QStringLiteral("2024-12-21T21:32:00Z");
    QTest::newRow("Sydney, December solstice: sunrise on the UTC day before")
        << QDate(2024, 12, 21) << -33.8688 << 151.2093 << QStringLiteral("2024-12-20T18:41:00Z")
        << QStringLiteral("2024-12-21T09:05:00Z");
    QTest::newRow("Gulf of Guinea at 0, 0, March equinox")
        << QDate(2024, 3, 20) << 0.0 << 0.0 << QStringLiteral("2024-03-20T06:04:00Z")
        << QStringLiteral("2024-03-20T18:11:00Z");
}

void TestSolarTimes::againstPublishedTimes() {
    QFETCH(QDate, date);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QString, sunrise);
    QFETCH(QString, sunset);
    const gonogo::SunTimes sun = gonogo::SunriseSunset(date, latitude, longitude);
    QVERIFY(sun.sunrise && sun.sunset);
    QVERIFY(!sun.alwaysUp && !sun.alwaysDown);
    const auto show = [](qint64 t) {
        return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODate);
    };
    QVERIFY2(std::abs(*sun.sunrise - Utc(sunrise)) <= 120, qPrintable(show(*sun.sunrise)));
    QVERIFY2(std::abs(*sun.sunset - Utc(sunset)) <= 120, qPrintable(show(*sun.sunset)));
}

void TestSolarTimes::polarDayAndNight() {
    const gonogo::SunTimes summer = gonogo::SunriseSunset(QDate(2024, 6, 21), 69.6492, 18.9553);
    QVERIFY(summer.alwaysUp);
    QVERIFY(!summer.sunrise && !summer.sunset);
    const gonogo::SunTimes winter = gonogo::SunriseSunset(QDate(2024, 12, 21), 69.6492, 18.9553);
    QVERIFY(winter.alwaysDown);
    QVERIFY(!winter.sunrise && !winter.sunset);
}

void TestSolarTimes::badPlacesGiveNothing() {
    for (const auto& [lat, lon] : {std::pair{91.0, 0.0}, {0.0, 181.0}, {qQNaN(), 0.0}}) {
        const gonogo::SunTimes sun = gonogo::SunriseSunset(QDate(2024, 6, 21), lat, lon);
        QVERIFY(!sun.sunrise && !sun.sunset && !sun.alwaysUp && !sun.alwaysDown);
    }
    QVERIFY(!gonogo::SunriseSunset(QDate(), 50, 0).sunrise);
}

QTEST_APPLESS_MAIN(TestSolarTimes)
#include "tst_solartimes.moc"
