// SPDX-License-Identifier: GPL-3.0-or-later
// What is published: the state object, the Home Assistant discovery configs, topics.
#include "mqtt/MqttPayloads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace MqttPayloads;

// Lets a WindSnapshot travel through QTest data columns. Without this declaration,
// addColumn<WindSnapshot> and QFETCH would not compile.
Q_DECLARE_METATYPE(WindSnapshot)

namespace {

// Builds one fixed reading at a known UTC instant, so the published "time" can be compared with a
// literal. Max and average are derived from the speed so the rounding checks see real decimals.
// For example, speed 12.34 gives max 17.38 and average 6.17, which the state must show as 17.4 and
// 6.2.
WindSnapshot Reading(const QString& unit, double speed) {
    WindSnapshot s;
    s.time = QDateTime(QDate(2026, 12, 13), QTime(1, 40, 56), Qt::UTC);
    s.unit = unit;
    s.speed = speed;
    s.max = speed + 5.04;
    // The minimum is the same in every row, so every row expects the rounded 1.0 whatever the
    // speed.
    s.min = 0.96;
    s.average = speed / 2;
    // 247 degrees lies in the WSW sector (236.25 to 258.75 when each of the 16 points covers 22.5
    // degrees), so the text given here agrees with what the state derives from the degrees.
    s.direction = 247;
    s.directionText = QStringLiteral("WSW");
    s.connection = QStringLiteral("connected");
    return s;
}

// Gives an empty object when the bytes are not valid JSON. A malformed payload then fails as
// missing keys or an empty config, not as partial data.
QJsonObject Parse(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    return error.error == QJsonParseError::NoError ? doc.object() : QJsonObject();
}

// A fixed station whose id must appear in the expected discovery topics, unique_ids and device
// identifiers below. The name is left unset, so these tests see the default device name.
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
    // Each row gives a snapshot, the expected unit label, the direction (invalid for none) and the
    // speed in m/s rounded to two decimals. For example, 12.34 mph × 0.44704 = 5.5165 gives 5.52,
    // 20 km/h ÷ 3.6 = 5.556 gives 5.56, and 30 kn × 0.5144 = 15.43.
    void stateObject_data() {
        QTest::addColumn<WindSnapshot>("snapshot");
        QTest::addColumn<QString>("units");
        QTest::addColumn<QVariant>("direction");
        QTest::addColumn<double>("speedMps");

        QTest::newRow("MPH reading") << Reading("MPH", 12.34) << "mph" << QVariant(247) << 5.52;
        QTest::newRow("KPH reading") << Reading("KPH", 20) << "km/h" << QVariant(247) << 5.56;
        QTest::newRow("M/S reading") << Reading("M/S", 9) << "m/s" << QVariant(247) << 9.0;
        QTest::newRow("Knots reading") << Reading("Knots", 30) << "kn" << QVariant(247) << 15.43;
        // A unit string the code does not recognise is labelled and converted as m/s, so 9 stays
        // 9.0.
        QTest::newRow("unknown unit named m/s")
            << Reading("furlongs", 9) << "m/s" << QVariant(247) << 9.0;
        // A speed of zero counts as calm. The expected direction is an invalid QVariant, which the
        // test turns into a check for null direction fields.
        QTest::newRow("calm has no direction") << Reading("MPH", 0) << "mph" << QVariant() << 0.0;
        WindSnapshot alarm = Reading("MPH", 80);
        alarm.alarm = true;
        // 80 mph × 0.44704 = 35.76 m/s. This row also checks that the alarm flag is copied into
        // the state unchanged.
        QTest::newRow("alarm on") << alarm << "mph" << QVariant(247) << 35.76;
    }
    void stateObject() {
        QFETCH(WindSnapshot, snapshot);
        QFETCH(QString, units);
        QFETCH(QVariant, direction);
        QFETCH(double, speedMps);

        // The state is parsed back from the bytes StateJson produces, so the checks apply to the
        // JSON a subscriber receives, not to the struct.
        const QJsonObject o = Parse(StateJson(snapshot));
        // Time is written as ISO 8601 in UTC with a Z suffix and no fractional seconds.
        QCOMPARE(o.value("time").toString(), QStringLiteral("2026-12-13T01:40:56Z"));
        // Speeds are rounded to one decimal. The expected value is computed the same way from each
        // row's snapshot, so one line covers every unit.
        QCOMPARE(o.value("speed").toDouble(), std::round(snapshot.speed * 10) / 10);
        QCOMPARE(o.value("max").toDouble(), std::round(snapshot.max * 10) / 10);
        QCOMPARE(o.value("min").toDouble(), 1.0);
        QCOMPARE(o.value("average").toDouble(), std::round(snapshot.average * 10) / 10);
        QCOMPARE(o.value("units").toString(), units);
        QCOMPARE(o.value("alarm").toBool(), snapshot.alarm);
        QCOMPARE(o.value("speed_mps").toDouble(), speedMps);
        QCOMPARE(o.value("connection").toString(), QStringLiteral("connected"));
        // Rows with a valid direction expect the degrees and the derived point. The calm row
        // expects both keys present but null.
        if (direction.isValid()) {
            QCOMPARE(o.value("direction").toInt(), direction.toInt());
            QCOMPARE(o.value("direction_text").toString(), QStringLiteral("WSW")); // 247°
        } else {
            // The key must be present and hold JSON null, not be absent. A template reading
            // value_json.direction then still finds the key.
            QVERIFY(o.contains("direction") && o.value("direction").isNull());
            QVERIFY(o.contains("direction_text") && o.value("direction_text").isNull());
        }
        // Without the history's statistics the means, gust, lull and the Beaufort force (of
        // the 10-minute mean) are there, and null: templates never miss a key.
        for (const char* key : {"mean_2min", "mean_10min", "gust", "lull", "mean_2min_mps",
                                "mean_10min_mps", "gust_mps", "lull_mps", "beaufort"})
            QVERIFY2(o.contains(key) && o.value(key).isNull(), key);
    }

    // The check's verdict in the state: words, reasons, counts and shares in percent; all null
    // before the first reading.
    void stateCarriesTheQuality() {
        WindSnapshot s = Reading("Knots", 8);
        // Speed is flagged suspect, direction not evaluated, and two reason bits are set. The
        // overall quality must come out as "suspect", and the reasons must appear as words in
        // exactly this order, since the arrays are compared whole.
        s.qc = {wind::QcFlag::Suspect, wind::QcFlag::NotEvaluated,
                quint16(wind::QcStep | wind::QcCalm)};
        s.suspect10 = 3;
        s.failed10 = 1;
        // Shares are fractions in the snapshot and percentages in the state, rounded to one
        // decimal: 0.98765 becomes 98.765 and then 98.8, and 1.0 becomes 100.0.
        s.goodShareToday = 0.98765;
        s.recovery24h = 1.0;
        QJsonObject o = Parse(StateJson(s));
        QCOMPARE(o.value("quality").toString(), QStringLiteral("suspect"));
        QCOMPARE(o.value("qc_speed").toString(), QStringLiteral("suspect"));
        QCOMPARE(o.value("qc_direction").toString(), QStringLiteral("not evaluated"));
        QCOMPARE(o.value("qc_reasons").toArray(), (QJsonArray{"step", "calm"}));
        QCOMPARE(o.value("suspect_10min").toInt(), 3);
        QCOMPARE(o.value("failed_10min").toInt(), 1);
        QCOMPARE(o.value("good_today").toDouble(), 98.8);
        QCOMPARE(o.value("recovery_24h").toDouble(), 100.0);
        // Clearing reading models the time before the first reading arrives. Every quality field
        // must then still be in the state, as null.
        s.reading = false;
        o = Parse(StateJson(s));
        for (const char* key : {"quality", "qc_speed", "qc_direction", "qc_reasons",
                                "suspect_10min", "failed_10min", "good_today", "recovery_24h"})
            QVERIFY2(o.contains(key) && o.value(key).isNull(), key);
    }

    // Every key the discovery configs read is in every state, whatever the snapshot holds.
    void stateHasEveryKeyTheConfigsRead_data() {
        // Three snapshots: no history figures, a calm reading whose direction is null, and one
        // with all four history figures set, so every variant of the state is checked against the
        // templates.
        QTest::addColumn<WindSnapshot>("snapshot");
        QTest::newRow("bare reading") << Reading("MPH", 12);
        QTest::newRow("calm reading") << Reading("Knots", 0);
        WindSnapshot full = Reading("KPH", 20);
        // Chained assignment sets mean2, mean10, gust and lull all to 10.
        full.mean2 = full.mean10 = full.gust = full.lull = 10;
        QTest::newRow("with the history's figures") << full;
    }
    void stateHasEveryKeyTheConfigsRead() {
        QFETCH(WindSnapshot, snapshot);
        const QJsonObject o = Parse(StateJson(snapshot));
        // Matches every value_json.<key> reference and captures the key name. For example, "{{
        // value_json.mean_10min }}" yields mean_10min.
        static const QRegularExpression field(QStringLiteral("value_json\\.(\\w+)"));
        // The base topic "b" is arbitrary here; only the templates in the configs are read.
        for (const MqttMessage& m : Discovery(Station(), "b", snapshot)) {
            const QJsonObject c = Parse(m.payload);
            QStringList templates{c.value("value_template").toString()};
            // The availability entries have templates of their own (the board-connection check),
            // so their keys must be in the state too.
            for (const QJsonValue& a : c.value("availability").toArray())
                templates << a.toObject().value("value_template").toString();
            for (const QString& t : templates)
                for (auto it = field.globalMatch(t); it.hasNext();) {
                    const QString key = it.next().captured(1);
                    // The failure message names the config topic and the missing key, so the
                    // entity whose template would break can be found.
                    QVERIFY2(o.contains(key), qPrintable(m.topic + ": " + key));
                }
        }
        // Every speed key also has an _mps twin in the state, whether or not any config template
        // reads it.
        for (const char* speed :
             {"speed", "max", "min", "average", "mean_2min", "mean_10min", "gust", "lull"})
            QVERIFY2(o.contains(QLatin1String(speed) + QLatin1String("_mps")), speed);
    }

    // The force is of the 10-minute mean, never of the speed of the moment.
    void beaufortFromTheTenMinuteMean_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("mean10");
        QTest::addColumn<int>("force");
        // Each row has speed and mean10 far apart, so only a force computed from the mean can
        // match. 3 m/s gives force 2, 9 m/s gives 5, 30 kn = 15.43 m/s gives 7, and 39 mph = 17.43
        // m/s gives 8.
        QTest::newRow("gust over a light mean") << "M/S" << 20.0 << 3.0 << 2;
        QTest::newRow("lull under a fresh mean") << "M/S" << 0.0 << 9.0 << 5;
        QTest::newRow("knots mean") << "Knots" << 5.0 << 30.0 << 7;
        QTest::newRow("mph mean of a gale") << "MPH" << 1.0 << 39.0 << 8;
    }
    void beaufortFromTheTenMinuteMean() {
        QFETCH(QString, unit);
        QFETCH(double, speed);
        QFETCH(double, mean10);
        QFETCH(int, force);
        // The instantaneous speed goes into Reading, and the 10-minute mean is set separately so
        // the two can differ.
        WindSnapshot s = Reading(unit, speed);
        s.mean10 = mean10;
        QCOMPARE(Parse(StateJson(s)).value("beaufort").toInt(), force);
    }

    // The standard 16 points, whatever spelling the window uses.
    void directionTextInStandardPoints_data() {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<QString>("point");
        // With 22.5-degree sectors centred on each point, 355 falls in N (348.75 to 11.25), 337 in
        // NNW, 70 in ENE and 200 in SSW.
        QTest::newRow("north") << 0 << "N";
        QTest::newRow("north-north-west") << 337 << "NNW";
        QTest::newRow("east-north-east") << 70 << "ENE";
        QTest::newRow("south-south-west") << 200 << "SSW";
        QTest::newRow("just short of north") << 355 << "N";
    }
    void directionTextInStandardPoints() {
        QFETCH(int, degrees);
        QFETCH(QString, point);
        WindSnapshot s = Reading("MPH", 10);
        s.direction = degrees;
        // The snapshot's own text is ignored. The published text is worked out again from the
        // degrees.
        s.directionText = QStringLiteral("N/NW"); // as the window shows it: not published
        QCOMPARE(Parse(StateJson(s)).value("direction_text").toString(), point);
    }

    void stateWithHistoryStatistics() {
        WindSnapshot s = Reading("KPH", 20);
        // History figures are rounded to one decimal, like the instantaneous speed: 18.26 becomes
        // 18.3 and 4.44 becomes 4.4, while whole values pass through as they are.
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
        // Thresholds are in m/s. 0.29 and 0.3 bracket the start of force 1, 17.2 is the lower edge
        // of force 8, and 40 is well above the 32.7 m/s where force 12 starts.
        QTest::newRow("still") << 0.0 << 0;
        QTest::newRow("just below light air") << 0.29 << 0;
        QTest::newRow("light air (WMO: from 0.3 m/s)") << 0.3 << 1;
        QTest::newRow("fresh breeze") << 8.0 << 5;
        QTest::newRow("gale") << 17.2 << 8;
        QTest::newRow("hurricane") << 40.0 << 12;
        // NaN must map to force 0, not to a comparison result that falls through to some other
        // force.
        QTest::newRow("not a number") << std::nan("") << 0;
    }
    void beaufort() {
        QFETCH(double, ms);
        QFETCH(int, force);
        // Beaufort takes m/s directly, whereas the state first converts the snapshot's speed from
        // its unit.
        QCOMPARE(Beaufort(ms), force);
    }

    void discoveryConfigs_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("haUnit");
        // The snapshot's unit word is mapped to Home Assistant's unit_of_measurement. Any word not
        // recognised, such as "Beaufort", falls back to m/s.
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
        // The base is passed explicitly so that state_topic, command_topic and the availability
        // topics can be compared against it.
        const QString base = QStringLiteral("ventaro/a1b2c3d4e5f6");
        const QList<MqttMessage> configs = Discovery(Station(), base, Reading(unit, 10));

        // The sets detect duplicates: after the loop, their sizes must equal the number of
        // configs.
        QSet<QString> uniqueIds;
        QSet<QString> topics;
        int speeds = 0;
        for (const MqttMessage& m : configs) {
            const QJsonObject c = Parse(m.payload);
            QVERIFY2(!c.isEmpty(), qPrintable(m.topic));
            QVERIFY(m.topic.startsWith("homeassistant/"));
            QVERIFY(m.topic.endsWith("/config"));
            // Node ids may be the bare station id or the ventaro_-prefixed one, so either form is
            // accepted.
            QVERIFY(m.topic.contains("/ventaro_a1b2c3d4e5f6/") ||
                    m.topic.contains("/a1b2c3d4e5f6/"));
            topics.insert(m.topic);
            uniqueIds.insert(c.value("unique_id").toString());
            QVERIFY2(!c.contains("object_id"), "object_id is deprecated");
            // The button is the only config without a state topic. Its command goes to
            // base/reset/set, and the state-related checks below are skipped for it.
            if (m.topic.contains("/button/")) { // the reset button reads no state
                QCOMPARE(c.value("command_topic").toString(), base + "/reset/set");
                continue;
            }
            QCOMPARE(c.value("state_topic").toString(), base + "/state");
            // A config with an availability list is a measurement. Any other config uses the
            // single availability topic with online and offline payloads.
            if (c.contains("availability")) {
                // A measurement: the program and the board must both be there.
                const QJsonArray a = c.value("availability").toArray();
                // Two entries: the program's own availability topic, and the state topic whose
                // template reports the board connection. With availability_mode "all", both must
                // be up for the entity to be available.
                QCOMPARE(a.size(), 2);
                QCOMPARE(a[0].toObject().value("topic").toString(), base + "/availability");
                QCOMPARE(a[1].toObject().value("topic").toString(), base + "/state");
                QVERIFY(a[1].toObject()
                            .value("value_template")
                            .toString()
                            .contains("value_json.connection == 'connected'"));
                QCOMPARE(c.value("availability_mode").toString(), QStringLiteral("all"));
                // With the default options the value is 30 s; expiresAfterThreeIntervals shows how
                // it scales with the interval.
                QCOMPARE(c.value("expire_after").toInt(), 30);
                QVERIFY(!c.contains("availability_topic"));
            } else {
                QCOMPARE(c.value("availability_topic").toString(), base + "/availability");
                QCOMPARE(c.value("payload_available").toString(), QStringLiteral("online"));
                QCOMPARE(c.value("payload_not_available").toString(), QStringLiteral("offline"));
                QVERIFY(!c.contains("expire_after"));
            }
            // Every config carries the same device block, with identifier ventaro_<station id>, so
            // Home Assistant groups all entities under one device.
            const QJsonObject device = c.value("device").toObject();
            QCOMPARE(device.value("identifiers").toArray(),
                     QJsonArray{QStringLiteral("ventaro_a1b2c3d4e5f6")});
            QCOMPARE(device.value("manufacturer").toString(), QStringLiteral("Ventaro"));
            QCOMPARE(device.value("sw_version").toString(), QStringLiteral("1.2.0"));
            QVERIFY(!device.value("name").toString().isEmpty());
            QVERIFY(!device.value("model").toString().isEmpty());
            QCOMPARE(c.value("origin").toObject().value("name").toString(),
                     QStringLiteral("Ventaro"));
            // Every non-button config reads its value from the state JSON through a template.
            QVERIFY(c.value("value_template").toString().contains("value_json."));

            const QString deviceClass = c.value("device_class").toString();
            // Speed entities are counted so that exactly eight wind_speed sensors are found. Their
            // unit follows the snapshot's unit word.
            if (deviceClass == QLatin1String("wind_speed")) {
                ++speeds;
                QCOMPARE(c.value("unit_of_measurement").toString(), haUnit);
                QCOMPARE(c.value("state_class").toString(), QStringLiteral("measurement"));
            } else if (deviceClass == QLatin1String("wind_direction")) {
                QCOMPARE(c.value("unit_of_measurement").toString(), QStringLiteral("°"));
                // Direction uses the measurement_angle state class and publishes the raw integer
                // degrees.
                QCOMPARE(c.value("state_class").toString(), QStringLiteral("measurement_angle"));
                QCOMPARE(c.value("value_template").toString(),
                         QStringLiteral("{{ value_json.direction }}"));
            }
        }
        // speed, maximum, minimum, average, the two means, gust and lull
        QCOMPARE(speeds, 8);
        // Equal sizes mean no two configs share a unique_id or a topic.
        QCOMPARE(uniqueIds.size(), configs.size());
        QCOMPARE(topics.size(), configs.size());
        // The alarm is a binary sensor and the direction a plain sensor. Both sit under the bare
        // station id.
        QVERIFY(topics.contains("homeassistant/binary_sensor/a1b2c3d4e5f6/alarm/config"));
        QVERIFY(topics.contains("homeassistant/sensor/a1b2c3d4e5f6/direction/config"));
    }

    // What each entity is in Home Assistant: which stay off until the user turns them on,
    // the diagnostics, the enums with their options, what follows the board.
    void discoveryEntities_data() {
        // Columns: the config topic, enabled_by_default, device_class, entity_category, and
        // whether the config is a measurement, which brings expire_after and availability_mode
        // "all".
        QTest::addColumn<QString>("topic");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("deviceClass");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("measurement");
        const QString s = QStringLiteral("homeassistant/sensor/a1b2c3d4e5f6/");
        QTest::newRow("speed") << s + "speed/config" << true << "wind_speed"
                               << "" << true;
        // Session maximum, minimum, average and the lull are published disabled, and the user
        // turns them on in Home Assistant.
        QTest::newRow("session maximum off by default") << s + "max/config" << false << "wind_speed"
                                                        << "" << true;
        QTest::newRow("session minimum off by default") << s + "min/config" << false << "wind_speed"
                                                        << "" << true;
        QTest::newRow("session average off by default")
            << s + "average/config" << false << "wind_speed"
            << "" << true;
        QTest::newRow("lull off by default") << s + "lull/config" << false << "wind_speed"
                                             << "" << true;
        QTest::newRow("gust") << s + "gust/config" << true << "wind_speed"
                              << "" << true;
        QTest::newRow("10-minute mean") << s + "mean_10min/config" << true << "wind_speed"
                                        << "" << true;
        QTest::newRow("direction point as enum") << s + "direction_text/config" << true << "enum"
                                                 << "" << true;
        QTest::newRow("beaufort") << s + "beaufort/config" << true << ""
                                  << "" << true;
        QTest::newRow("connection as diagnostic enum") << s + "connection/config" << true << "enum"
                                                       << "diagnostic" << false;
        QTest::newRow("last reading as diagnostic timestamp")
            << s + "last_reading/config" << true << "timestamp"
            << "diagnostic" << false;
        QTest::newRow("alarm") << "homeassistant/binary_sensor/a1b2c3d4e5f6/alarm/config" << true
                               << "problem"
                               << "" << false;
        // Quality is a diagnostic enum but still a measurement, because it depends on the board
        // being connected.
        QTest::newRow("data quality as diagnostic enum") << s + "quality/config" << true << "enum"
                                                         << "diagnostic" << true;
        QTest::newRow("data recovery as diagnostic percentage")
            << s + "recovery_24h/config" << true << ""
            << "diagnostic" << false;
        QTest::newRow("reset button, alerts or not")
            << "homeassistant/button/a1b2c3d4e5f6/reset/config" << true << ""
            << "" << false;
    }
    void discoveryEntities() {
        QFETCH(QString, topic);
        QFETCH(bool, enabled);
        QFETCH(QString, deviceClass);
        QFETCH(QString, category);
        QFETCH(bool, measurement);
        QJsonObject c;
        // Finds the config with the row's topic. If none matches, c stays empty and the next check
        // fails, naming the topic.
        for (const MqttMessage& m : Discovery(Station(), "b", Reading("MPH", 3)))
            if (m.topic == topic)
                c = Parse(m.payload);
        QVERIFY2(!c.isEmpty(), qPrintable(topic));
        // toBool(true) treats a missing enabled_by_default as enabled, which is Home Assistant's
        // default, so only disabled entities need to set the key.
        QCOMPARE(c.value("enabled_by_default").toBool(true), enabled);
        QCOMPARE(c.value("device_class").toString(), deviceClass);
        QCOMPARE(c.value("entity_category").toString(), category);
        QCOMPARE(c.contains("expire_after"), measurement);
        // Non-measurements carry no availability_mode, so value() gives an empty string.
        QCOMPARE(c.value("availability_mode").toString(), measurement ? "all" : "");
        // Home Assistant rejects an enum sensor that has a unit or state class, so neither may be
        // present.
        if (deviceClass == "enum") {
            QVERIFY(!c.contains("unit_of_measurement"));
            QVERIFY(!c.contains("state_class"));
        }
    }

    void enumOptionsCoverEveryState() {
        QJsonArray points, connection;
        // Collects the options lists of the direction-text and connection configs from one
        // discovery set.
        for (const MqttMessage& m : Discovery(Station(), "b", Reading("MPH", 3))) {
            if (m.topic.endsWith("/direction_text/config"))
                points = Parse(m.payload).value("options").toArray();
            if (m.topic.endsWith("/connection/config"))
                connection = Parse(m.payload).value("options").toArray();
        }
        // Sixteen points in compass order, from N to NNW.
        QCOMPARE(points.size(), 16);
        QCOMPARE(points.first().toString(), QStringLiteral("N"));
        QCOMPARE(points.last().toString(), QStringLiteral("NNW"));
        // Every direction the state can carry is an option.
        for (int degrees = 0; degrees < 360; ++degrees) {
            WindSnapshot s = Reading("MPH", 10);
            s.direction = degrees;
            QVERIFY(points.contains(Parse(StateJson(s)).value("direction_text")));
        }
        // Each connection word the state can carry must be an option, and the size check below
        // rules out extra ones.
        for (const char* word : {"idle", "no board", "connecting", "connected", "connection lost",
                                 "port failed", "firmware error", "no data"})
            QVERIFY2(connection.contains(QString::fromLatin1(word)), word);
        QCOMPARE(connection.size(), 8); // "no data" for a time-out and a silent board alike
        QJsonArray quality;
        QJsonObject recovery;
        for (const MqttMessage& m : Discovery(Station(), "b", Reading("MPH", 3))) {
            if (m.topic.endsWith("/quality/config"))
                quality = Parse(m.payload).value("options").toArray();
            if (m.topic.endsWith("/recovery_24h/config"))
                recovery = Parse(m.payload);
        }
        // Exactly three quality words, in this order.
        QCOMPARE(quality, (QJsonArray{"good", "suspect", "bad"}));
        // Every verdict the state can carry is an option.
        for (wind::QcFlag speed :
             {wind::QcFlag::Pass, wind::QcFlag::NotEvaluated, wind::QcFlag::Suspect,
              wind::QcFlag::Fail, wind::QcFlag::Missing})
            for (wind::QcFlag direction :
                 {wind::QcFlag::Pass, wind::QcFlag::NotEvaluated, wind::QcFlag::Suspect}) {
                WindSnapshot s = Reading("MPH", 10);
                s.qc.speed = speed;
                s.qc.direction = direction;
                QVERIFY(quality.contains(Parse(StateJson(s)).value("quality")));
            }
        // Recovery is a plain percentage measurement, not an enum, and its template reads the
        // recovery_24h key directly.
        QCOMPARE(recovery.value("unit_of_measurement").toString(), QStringLiteral("%"));
        QCOMPARE(recovery.value("state_class").toString(), QStringLiteral("measurement"));
        QCOMPARE(recovery.value("value_template").toString(),
                 QStringLiteral("{{ value_json.recovery_24h }}"));
    }

    void expiresAfterThreeIntervals_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("expire");
        // expire_after is three intervals with a 30 s floor: 1 s gives max(3, 30) = 30, 10 s gives
        // 30, 11 s gives 33, and 60 s gives 180.
        QTest::newRow("a second: at least 30 s") << 1 << 30;
        QTest::newRow("ten seconds") << 10 << 30;
        QTest::newRow("eleven seconds") << 11 << 33;
        QTest::newRow("a minute") << 60 << 180;
    }
    void expiresAfterThreeIntervals() {
        QFETCH(int, interval);
        QFETCH(int, expire);
        DiscoveryOptions options;
        options.intervalSeconds = interval;
        for (const MqttMessage& m : Discovery(Station(), "b", Reading("MPH", 3), options)) {
            const QJsonObject c = Parse(m.payload);
            // Only measurement configs carry expire_after, so the others are skipped.
            if (c.contains("expire_after"))
                QCOMPARE(c.value("expire_after").toInt(), expire);
        }
    }

    void deviceNameFirmwareAndPrefix_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QString>("topicStart");
        // An empty name gives "Ventaro <station id>", and an empty prefix gives "homeassistant".
        QTest::newRow("defaults") << ""
                                  << ""
                                  << ""
                                  << "Ventaro a1b2c3d4e5f6"
                                  << "homeassistant/";
        // The name is trimmed of surrounding spaces, and a known firmware becomes the device's
        // hw_version.
        QTest::newRow("named station with firmware") << " Mast on the pier "
                                                     << "1.10"
                                                     << "homeassistant"
                                                     << "Mast on the pier"
                                                     << "homeassistant/";
        // A trailing slash on the prefix is dropped before topics are built, so there is no double
        // slash.
        QTest::newRow("own prefix, trailing slash dropped") << ""
                                                            << ""
                                                            << "ha/discovery/"
                                                            << "Ventaro a1b2c3d4e5f6"
                                                            << "ha/discovery/";
    }
    void deviceNameFirmwareAndPrefix() {
        QFETCH(QString, name);
        QFETCH(QString, firmware);
        QFETCH(QString, prefix);
        QFETCH(QString, deviceName);
        QFETCH(QString, topicStart);
        StationInfo station = Station();
        station.name = name;
        WindSnapshot s = Reading("MPH", 3);
        s.firmware = firmware;
        DiscoveryOptions options;
        options.prefix = prefix;
        const QList<MqttMessage> configs = Discovery(station, "b", s, options);
        QVERIFY(!configs.isEmpty());
        for (const MqttMessage& m : configs) {
            QVERIFY2(m.topic.startsWith(topicStart), qPrintable(m.topic));
            const QJsonObject device = Parse(m.payload).value("device").toObject();
            QCOMPARE(device.value("name").toString(), deviceName);
            QCOMPARE(device.value("hw_version").toString(), firmware);
            // With unknown firmware, hw_version is absent altogether, not an empty string.
            QCOMPARE(device.contains("hw_version"), !firmware.isEmpty());
        }
        // Prefix normalises the option the same way Discovery does. Home Assistant's status topic
        // is then <prefix>/status.
        QCOMPARE(StatusTopic(Prefix(prefix)), topicStart + "status");
        // Removal takes the prefix too, so it clears the same tree the configs were published to.
        for (const MqttMessage& m : DiscoveryRemoval(station, prefix))
            QVERIFY(m.topic.startsWith(topicStart));
    }

    void removalCoversEveryConfig() {
        WindSnapshot s = Reading("KPH", 10);
        // The snapshot is given a gust figure. Removal is built from the station alone, yet it
        // must still match the published set topic for topic.
        s.gust = 20;
        QSet<QString> published;
        for (const MqttMessage& m : Discovery(Station(), "b", s))
            published.insert(m.topic);
        QSet<QString> removed;
        for (const MqttMessage& m : DiscoveryRemoval(Station())) {
            // An empty retained payload is how MQTT clears a retained message, and how Home
            // Assistant drops a discovered entity.
            QVERIFY(m.payload.isEmpty());
            removed.insert(m.topic);
        }
        QCOMPARE(removed, published);
    }

    // The parts of other outputs (the networks of the uploads) as diagnostic entities: topics
    // safe for any output name, the words within what a Home Assistant state holds, and a part
    // that is off removed.
    void partsAsDiagnostics_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<int>("textLength");
        // "sent 14:02" is 10 characters and passes through whole. The part topic is
        // base/<output>/<part key>.
        QTest::newRow("a network that is on") << "uploads" << true << "sent 14:02"
                                              << "b/uploads/windy" << 10;
        // A part that is off still has a state topic and text, but its discovery config is an
        // empty payload.
        QTest::newRow("a network that is off") << "uploads" << false << "off"
                                               << "b/uploads/windy" << 3;
        // Text of 400 characters is cut to 255, the most a Home Assistant state holds.
        QTest::newRow("words longer than a state holds")
            << "uploads" << true << QString(400, QLatin1Char('w')) << "b/uploads/windy" << 255;
        // The space and the "+" wildcard are replaced by underscores in the topic level, so "wind
        // log+" becomes "wind_log_".
        QTest::newRow("an output name with a space and a wildcard") << "wind log+" << true << "ok"
                                                                    << "b/wind_log_/windy" << 2;
    }
    void partsAsDiagnostics() {
        QFETCH(QString, output);
        QFETCH(bool, enabled);
        QFETCH(QString, words);
        QFETCH(QString, topic);
        QFETCH(int, textLength);
        PartStatus status;
        status.output = output;
        status.part.key = QStringLiteral("windy");
        status.part.name = QStringLiteral("Windy");
        status.part.enabled = enabled;
        status.part.word = QStringLiteral("ok");
        status.part.state = words;
        QCOMPARE(PartTopic("b", status), topic);
        const QJsonObject state = Parse(PartJson(status));
        QCOMPARE(state.value("text").toString().size(), textLength);
        // Nothing set the time of the last success, so the key is present and null.
        QVERIFY(state.value("last_success").isNull());

        // One part in, one config out. Off parts are included, as removals.
        const QList<MqttMessage> configs =
            PartDiscovery(Station(), "b", Reading("MPH", 3), {status});
        QCOMPARE(configs.size(), 1);
        // The entity id joins the cleaned output level and the part key. For example, "wind log+"
        // gives "wind_log__windy", with two underscores.
        const QString id = topic.section('/', 1, 1) + "_windy";
        QCOMPARE(configs.first().topic, "homeassistant/sensor/a1b2c3d4e5f6/" + id + "/config");
        QCOMPARE(configs.first().payload.isEmpty(), !enabled);
        if (enabled) {
            const QJsonObject c = Parse(configs.first().payload);
            QCOMPARE(c.value("unique_id").toString(), "ventaro_a1b2c3d4e5f6_" + id);
            QCOMPARE(c.value("entity_category").toString(), QStringLiteral("diagnostic"));
            // The entity name is the part's display name followed by " status".
            QCOMPARE(c.value("name").toString(), QStringLiteral("Windy status"));
            QCOMPARE(c.value("state_topic").toString(), topic);
        }
        // Removal for the same parts targets the same config topics with empty payloads, whether
        // the part is on or off.
        const QList<MqttMessage> removal = PartDiscoveryRemoval(Station(), {status});
        QCOMPARE(removal.size(), 1);
        QCOMPARE(removal.first().topic, configs.first().topic);
        QVERIFY(removal.first().payload.isEmpty());
    }

    void topics_data() {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("stationId");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("usable");
        // With nothing configured, the base is "ventaro/" plus the station id. Spaces and slashes
        // in the id become underscores, as "my station/1" shows.
        QTest::newRow("default from the station id") << ""
                                                     << "a1b2"
                                                     << "ventaro/a1b2" << true;
        QTest::newRow("station id with odd characters") << ""
                                                        << "my station/1"
                                                        << "ventaro/my_station_1" << true;
        // A configured base is trimmed and used as is, even if it would be refused.
        // BaseTopicProblem is what refuses it.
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
        // The 200 limit counts bytes: 201 ASCII characters are 201 bytes.
        QTest::newRow("longer than 200 bytes refused")
            << QString(201, QLatin1Char('a')) << "x" << QString(201, QLatin1Char('a')) << false;
        // Empty levels are legal in MQTT topic names, so "home//wind" is accepted.
        QTest::newRow("empty levels allowed") << "home//wind"
                                              << "x"
                                              << "home//wind" << true;
    }
    void topics() {
        QFETCH(QString, configured);
        QFETCH(QString, stationId);
        QFETCH(QString, base);
        QFETCH(bool, usable);
        QCOMPARE(BaseTopic(configured, stationId), base);
        // A usable base has no problem text. A refused one has a non-empty reason.
        QCOMPARE(BaseTopicProblem(base).isEmpty(), usable);
        QCOMPARE(AvailabilityTopic(base), base + "/availability");
        QCOMPARE(StateTopic(base), base + "/state");
    }
};

QTEST_GUILESS_MAIN(TestMqttPayloads)
#include "tst_MqttPayloads.moc"
