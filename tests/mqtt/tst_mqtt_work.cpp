// SPDX-License-Identifier: GPL-3.0-or-later
// Go or no-go through a real mosquitto: the retained work state, Home Assistant's entities for
// each profile (their templates rendered by Jinja2 on the published state), the job buttons,
// a profile's entities removed when it goes, and a change of state published at once.
#include "BrokerRig.h"
#include "mqtt/MqttPublisher.h"
#include "mqtt/MqttWork.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <optional>

namespace {
// With no base topic set, the publisher's topics start with ventaro/ followed by the station id,
// as the command topic checked below shows.
const QString kBase = QStringLiteral("ventaro/abc123");
const QString kWork = kBase + QStringLiteral("/work");

// A connected reading is given to the publisher before Start, so it has something to publish as
// soon as it connects.
WindSnapshot Reading() {
    WindSnapshot s;
    s.time = QDateTime::currentDateTimeUtc();
    s.unit = QStringLiteral("Knots");
    s.connection = QStringLiteral("connected");
    return s;
}

AnnouncedProfile Profile(const QString& name, const QString& level, const QString& reason) {
    AnnouncedProfile p;
    p.name = name;
    p.level = level;
    p.reason = reason;
    p.since = 1718892120;
    p.mean = 7.0;
    p.gust = 10.2;
    p.unitLabel = QStringLiteral("mph");
    return p;
}

// The named template is taken from an entity's config JSON and run through an external Python
// helper with the published state; a failure or a timeout after 30 s returns FAILED plus stderr,
// so the comparison that fails shows the error.
QString Render(const QByteArray& config, const char* key, const QByteArray& state) {
    const QString tpl = QJsonDocument::fromJson(config).object().value(key).toString();
    QProcess p;
    p.start(QStringLiteral(HA_PYTHON),
            {QStringLiteral(RENDER_TEMPLATE), tpl, QString::fromUtf8(state)});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("FAILED ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

class TestMqttWork : public QObject {
    Q_OBJECT
    std::optional<QTemporaryDir> pFolder;
    std::optional<LocalBroker> pBroker;

private slots:
    // The broker is built on the temporary folder's path; cleanup destroys the broker before the
    // folder, which is the reverse of construction.
    void init() {
        pFolder.emplace();
        pBroker.emplace(pFolder->path());
        QVERIFY(pBroker->Start());
    }
    void cleanup() {
        pBroker.reset();
        pFolder.reset();
    }
    void workStateEntitiesAndButtons();
};

void TestMqttWork::workStateEntitiesAndButtons() {
    MqttPublisher publisher;
    MqttPublisher::Settings s;
    s.connection.host = QStringLiteral("127.0.0.1");
    s.connection.port = pBroker->port();
    s.station.stationId = QStringLiteral("abc123");
    // An hour-long interval stops timed publishes during the test, so any work message that
    // appears must come from a change of state.
    s.intervalSeconds = 3600; // only a change of state goes out before an hour
    publisher.SetSnapshot(Reading());
    publisher.Start(s);
    // The test waits for the connection before SetWork, so the work state is sent to a live
    // broker.
    QTRY_COMPARE(publisher.Client().CurrentState(), MqttClient::State::Connected);
    WorkAnnouncement work;
    work.profiles << Profile(QStringLiteral("Spray"), QStringLiteral("STOP"),
                             QStringLiteral("gust 10.2 mph above 10 mph at 14:02"))
                  << Profile(QStringLiteral("Crane lift!"), QStringLiteral("GO"), QString());
    work.trend.meanTrend = 2.0; // m/s per hour
    work.trendWords = QStringList{QStringLiteral("rising 3.9 kn/h")};
    publisher.SetWork(work, QStringLiteral("Knots"));

    // This subscriber joins only after the publishing, so everything it sees arrived as retained
    // messages; the object ids show that Spray becomes spray and Crane lift! becomes crane_lift.
    Subscriber fresh(pBroker->port());
    const QString sprayConfig = QStringLiteral("homeassistant/sensor/abc123/profile_spray/config");
    QTRY_VERIFY(!fresh.Last(sprayConfig).payload.isEmpty());
    QTRY_VERIFY(!fresh.Last(kWork).payload.isEmpty());
    const QByteArray state = fresh.Last(kWork).payload;
    QVERIFY(fresh.Last(kWork).retained);
    // Home Assistant's view of it, its templates rendered on the state.
    QCOMPARE(Render(fresh.Last(sprayConfig).payload, "value_template", state),
             QStringLiteral("STOP"));
    const QString attributes =
        Render(fresh.Last(sprayConfig).payload, "json_attributes_template", state);
    QVERIFY2(attributes.contains(QStringLiteral("gust 10.2 mph above 10 mph at 14:02")),
             qPrintable(attributes));
    const QString crane = QStringLiteral("homeassistant/sensor/abc123/profile_crane_lift/config");
    QTRY_VERIFY(!fresh.Last(crane).payload.isEmpty());
    QCOMPARE(Render(fresh.Last(crane).payload, "value_template", state), QStringLiteral("GO"));
    const QByteArray trend =
        fresh.Last(QStringLiteral("homeassistant/sensor/abc123/trend_mean/config")).payload;
    // 3.9 is 2.0 m/s per hour in knots (2 × 1.944 ≈ 3.9), and the unit comes from kn/h in the
    // trend words.
    QCOMPARE(Render(trend, "value_template", state), QStringLiteral("3.9"));
    QCOMPARE(QJsonDocument::fromJson(trend).object().value("unit_of_measurement").toString(),
             QStringLiteral("kn/h"));
    // No job has been started, so the job sensor renders none.
    QCOMPARE(Render(fresh.Last(QStringLiteral("homeassistant/sensor/abc123/job/config")).payload,
                    "value_template", state),
             QStringLiteral("none"));

    // The buttons.
    QSignalSpy pressed(&publisher, &MqttPublisher::jobPressed);
    const QByteArray start =
        fresh.Last(QStringLiteral("homeassistant/button/abc123/job_start_crane_lift/config"))
            .payload;
    const QString command =
        QJsonDocument::fromJson(start).object().value("command_topic").toString();
    QCOMPARE(command, QStringLiteral("ventaro/abc123/job/start/crane_lift/set"));
    // Pressing start emits jobPressed with true and the profile's display name, Crane lift!, not
    // its topic form; the stop topic emits false.
    QVERIFY(PublishWithTool(pBroker->port(), command, "PRESS"));
    QTRY_COMPARE(pressed.size(), 1);
    QCOMPARE(pressed.at(0).at(0).toBool(), true);
    QCOMPARE(pressed.at(0).at(1).toString(), QStringLiteral("Crane lift!"));
    QVERIFY(PublishWithTool(pBroker->port(), MqttWork::JobStopTopic(kBase), "PRESS"));
    QTRY_COMPARE(pressed.size(), 2);
    QCOMPARE(pressed.at(1).at(0).toBool(), false);

    // A change of state goes out at once; a profile that goes takes its entities along.
    work.profiles.removeLast();
    work.profiles[0].level = QStringLiteral("GO");
    publisher.SetWork(work, QStringLiteral("Knots"));
    QTRY_COMPARE(QJsonDocument::fromJson(fresh.Last(kWork).payload)
                     .object()
                     .value("profiles")
                     .toObject()
                     .value("spray")
                     .toObject()
                     .value("state")
                     .toString(),
                 QStringLiteral("GO"));
    // The crane config drops to an empty payload, and a subscriber that joins afterwards receives
    // no retained crane config at all, while the spray config is still delivered once.
    QTRY_VERIFY(fresh.Last(crane).payload.isEmpty());
    Subscriber later(pBroker->port());
    QVERIFY(later.Ready(pBroker->port()));
    QCOMPARE(later.Count(crane), 0);
    QCOMPARE(later.Count(sprayConfig), 1);
}

QTEST_GUILESS_MAIN(TestMqttWork)
#include "tst_mqtt_work.moc"
