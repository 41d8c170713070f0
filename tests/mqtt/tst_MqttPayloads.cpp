// What is published: the state object, the Home Assistant discovery configs, topics.
#include "mqtt/MqttPayloads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtTest>

using namespace MqttPayloads;

Q_DECLARE_METATYPE(WindSnapshot)

namespace {

WindSnapshot Reading(const QString& unit, double speed) {
    WindSnapshot s;
    s.time = QDateTime(QDate(2026, 12, 13), QTime(1, 40, 56), Qt::UTC);
    s.unit = unit;
    s.speed = speed;
    s.max = speed + 5.04;
    s.min = 0.96;
    s.average = speed / 2;
    s.direction = 247;
    s.directionText = QStringLiteral("WSW");
    s.connection = QStringLiteral("connected");
    return s;
}

QJsonObject Parse(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    return error.error == QJsonParseError::NoError ? doc.object() : QJsonObject();
}

StationInfo Station() {
    StationInfo s;
    s.stationId = QStringLiteral("a1b2c3d4e5f6");
    s.swVersion = QStringLiteral("1.2.0");
    s.supportUrl = QStringLiteral("http://example.invalid/");
    return s;
}

} // namespace

class TestMqttPayloads : public QObject {
    Q_OBJECT
private slots:
    void stateObject_data() {
        QTest::addColumn<WindSnapshot>("snapshot");
        QTest::addColumn<QString>("units");
        QTest::addColumn<QVariant>("direction");
        QTest::addColumn<int>("beaufort");

        QTest::newRow("MPH reading") << Reading("MPH", 12.34) << "mph" << QVariant(247) << 4;
        QTest::newRow("KPH reading") << Reading("KPH", 20) << "km/h" << QVariant(247) << 4;
        QTest::newRow("M/S reading") << Reading("M/S", 9) << "m/s" << QVariant(247) << 5;
        QTest::newRow("Knots reading") << Reading("Knots", 30) << "kn" << QVariant(247) << 7;
        QTest::newRow("unknown unit named m/s")
            << Reading("furlongs", 9) << "m/s" << QVariant(247) << 5;
        QTest::newRow("calm has no direction") << Reading("MPH", 0) << "mph" << QVariant() << 0;
        WindSnapshot alarm = Reading("MPH", 80);
        alarm.alarm = true;
        QTest::newRow("alarm on") << alarm << "mph" << QVariant(247) << 12;
    }
    void stateObject() {
        QFETCH(WindSnapshot, snapshot);
        QFETCH(QString, units);
        QFETCH(QVariant, direction);
        QFETCH(int, beaufort);

        const QJsonObject o = Parse(StateJson(snapshot));
        QCOMPARE(o.value("time").toString(), QStringLiteral("2026-12-13T01:40:56Z"));
        QCOMPARE(o.value("speed").toDouble(), std::round(snapshot.speed * 10) / 10);
        QCOMPARE(o.value("max").toDouble(), std::round(snapshot.max * 10) / 10);
        QCOMPARE(o.value("min").toDouble(), 1.0);
        QCOMPARE(o.value("average").toDouble(), std::round(snapshot.average * 10) / 10);
        QCOMPARE(o.value("units").toString(), units);
        QCOMPARE(o.value("alarm").toBool(), snapshot.alarm);
        QCOMPARE(o.value("beaufort").toInt(), beaufort);
        QCOMPARE(o.value("connection").toString(), QStringLiteral("connected"));
        if (direction.isValid()) {
            QCOMPARE(o.value("direction").toInt(), direction.toInt());
            QCOMPARE(o.value("direction_text").toString(), QStringLiteral("WSW"));
        } else {
            QVERIFY(o.contains("direction") && o.value("direction").isNull());
            QVERIFY(o.contains("direction_text") && o.value("direction_text").isNull());
        }
        // Without the history's statistics there are no means, gust or lull.
        for (const char* key : {"mean_2min", "mean_10min", "gust", "lull"})
            QVERIFY2(!o.contains(key), key);
    }

    void stateWithHistoryStatistics() {
        WindSnapshot s = Reading("KPH", 20);
        s.mean2 = 18.26;
        s.mean10 = 15.0;
        s.gust = 31.0;
        s.lull = 4.44;
        const QJsonObject o = Parse(StateJson(s));
        QCOMPARE(o.value("mean_2min").toDouble(), 18.3);
        QCOMPARE(o.value("mean_10min").toDouble(), 15.0);
        QCOMPARE(o.value("gust").toDouble(), 31.0);
        QCOMPARE(o.value("lull").toDouble(), 4.4);
    }

    void beaufort_data() {
        QTest::addColumn<double>("ms");
        QTest::addColumn<int>("force");
        QTest::newRow("still") << 0.0 << 0;
        QTest::newRow("just below light air") << 0.29 << 0;
        QTest::newRow("light air (WMO: from 0.3 m/s)") << 0.3 << 1;
        QTest::newRow("fresh breeze") << 8.0 << 5;
        QTest::newRow("gale") << 17.2 << 8;
        QTest::newRow("hurricane") << 40.0 << 12;
        QTest::newRow("not a number") << std::nan("") << 0;
    }
    void beaufort() {
        QFETCH(double, ms);
        QFETCH(int, force);
        QCOMPARE(Beaufort(ms), force);
    }

    void discoveryConfigs_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("haUnit");
        QTest::newRow("MPH as mph") << "MPH"
                                    << "mph";
        QTest::newRow("KPH as km/h") << "KPH"
                                     << "km/h";
        QTest::newRow("M/S as m/s") << "M/S"
                                    << "m/s";
        QTest::newRow("Knots as kn") << "Knots"
                                     << "kn";
        QTest::newRow("unknown unit as m/s") << "Beaufort"
                                             << "m/s";
    }
    void discoveryConfigs() {
        QFETCH(QString, unit);
        QFETCH(QString, haUnit);
        const QString base = QStringLiteral("ventaro/a1b2c3d4e5f6");
        const QList<MqttMessage> configs = Discovery(Station(), base, Reading(unit, 10));

        QSet<QString> uniqueIds;
        QSet<QString> topics;
        int speeds = 0;
        for (const MqttMessage& m : configs) {
            const QJsonObject c = Parse(m.payload);
            QVERIFY2(!c.isEmpty(), qPrintable(m.topic));
            QVERIFY(m.topic.startsWith("homeassistant/"));
            QVERIFY(m.topic.endsWith("/config"));
            QVERIFY(m.topic.contains("/ventaro_a1b2c3d4e5f6/") ||
                    m.topic.contains("/a1b2c3d4e5f6/"));
            topics.insert(m.topic);
            uniqueIds.insert(c.value("unique_id").toString());
            QVERIFY2(!c.contains("object_id"), "object_id is deprecated");
            QCOMPARE(c.value("state_topic").toString(), base + "/state");
            QCOMPARE(c.value("availability_topic").toString(), base + "/availability");
            QCOMPARE(c.value("payload_available").toString(), QStringLiteral("online"));
            QCOMPARE(c.value("payload_not_available").toString(), QStringLiteral("offline"));
            const QJsonObject device = c.value("device").toObject();
            QCOMPARE(device.value("identifiers").toArray(),
                     QJsonArray{QStringLiteral("ventaro_a1b2c3d4e5f6")});
            QCOMPARE(device.value("manufacturer").toString(), QStringLiteral("Ventaro"));
            QCOMPARE(device.value("sw_version").toString(), QStringLiteral("1.2.0"));
            QVERIFY(!device.value("name").toString().isEmpty());
            QVERIFY(!device.value("model").toString().isEmpty());
            QCOMPARE(c.value("origin").toObject().value("name").toString(),
                     QStringLiteral("Ventaro"));
            QVERIFY(c.value("value_template").toString().contains("value_json."));

            const QString deviceClass = c.value("device_class").toString();
            if (deviceClass == QLatin1String("wind_speed")) {
                ++speeds;
                QCOMPARE(c.value("unit_of_measurement").toString(), haUnit);
                QCOMPARE(c.value("state_class").toString(), QStringLiteral("measurement"));
            } else if (deviceClass == QLatin1String("wind_direction")) {
                QCOMPARE(c.value("unit_of_measurement").toString(), QStringLiteral("°"));
                QCOMPARE(c.value("state_class").toString(), QStringLiteral("measurement_angle"));
                QCOMPARE(c.value("value_template").toString(),
                         QStringLiteral("{{ value_json.direction }}"));
            }
        }
        QCOMPARE(speeds, 4); // speed, maximum, minimum, average
        QCOMPARE(uniqueIds.size(), configs.size());
        QCOMPARE(topics.size(), configs.size());
        QVERIFY(topics.contains("homeassistant/binary_sensor/a1b2c3d4e5f6/alarm/config"));
        QVERIFY(topics.contains("homeassistant/sensor/a1b2c3d4e5f6/direction/config"));
    }

    void discoveryFollowsHistoryStatistics() {
        WindSnapshot s = Reading("KPH", 10);
        s.gust = 20;
        s.lull = 2;
        s.mean2 = 9;
        s.mean10 = 8;
        int speeds = 0;
        for (const MqttMessage& m : Discovery(Station(), "b", s))
            speeds += Parse(m.payload).value("device_class").toString() == "wind_speed";
        QCOMPARE(speeds, 8);
    }

    void removalCoversEveryConfig() {
        WindSnapshot s = Reading("KPH", 10);
        s.gust = 20;
        QSet<QString> published;
        for (const MqttMessage& m : Discovery(Station(), "b", s))
            published.insert(m.topic);
        QSet<QString> removed;
        for (const MqttMessage& m : DiscoveryRemoval(Station())) {
            QVERIFY(m.payload.isEmpty());
            removed.insert(m.topic);
        }
        QCOMPARE(removed, published);
    }

    void topics_data() {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("stationId");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("usable");
        QTest::newRow("default from the station id") << ""
                                                     << "a1b2"
                                                     << "ventaro/a1b2" << true;
        QTest::newRow("station id with odd characters") << ""
                                                        << "my station/1"
                                                        << "ventaro/my_station_1" << true;
        QTest::newRow("chosen base, trimmed") << " home/wind "
                                              << "x"
                                              << "home/wind" << true;
        QTest::newRow("wildcard plus refused") << "home/+"
                                               << "x"
                                               << "home/+" << false;
        QTest::newRow("wildcard hash refused") << "home/#"
                                               << "x"
                                               << "home/#" << false;
        QTest::newRow("system topic refused") << "$SYS/x"
                                              << "x"
                                              << "$SYS/x" << false;
    }
    void topics() {
        QFETCH(QString, configured);
        QFETCH(QString, stationId);
        QFETCH(QString, base);
        QFETCH(bool, usable);
        QCOMPARE(BaseTopic(configured, stationId), base);
        QCOMPARE(BaseTopicProblem(base).isEmpty(), usable);
        QCOMPARE(AvailabilityTopic(base), base + "/availability");
        QCOMPARE(StateTopic(base), base + "/state");
    }
};

QTEST_GUILESS_MAIN(TestMqttPayloads)
#include "tst_MqttPayloads.moc"
