// SPDX-License-Identifier: GPL-3.0-or-later
// What a station publishes, as a subscriber of a real broker sees it: state and discovery
// (retained, with their QoS), the rate limit, Home Assistant's birth message, discovery turned
// off, and everything again after a broker restart.
#include "BrokerRig.h"

#include "mqtt/MqttPublisher.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <optional>

namespace {
// Matches the base the publisher derives from station id abc123 when no base is configured, so
// topics can be checked without asking the publisher.
const QString kBase = QStringLiteral("ventaro/abc123");
const QString kState = kBase + QStringLiteral("/state");
const QString kAvailability = kBase + QStringLiteral("/availability");

// Stamped with the current time, so a reading is never stale. The speed is copied to max, min and
// average, so the state's figures are predictable.
WindSnapshot Reading(double speed, bool alarm = false) {
    WindSnapshot s;
    s.time = QDateTime::currentDateTimeUtc();
    s.unit = QStringLiteral("KPH");
    s.speed = speed;
    s.max = speed;
    s.min = speed;
    s.average = speed;
    s.direction = 90;
    s.directionText = QStringLiteral("E");
    s.alarm = alarm;
    s.connection = QStringLiteral("connected");
    return s;
}

// Counts discovery messages a subscriber has seen under homeassistant/ ending in /config. With
// nonEmpty true it counts configs; with false, the empty removals.
int ConfigCount(const Subscriber& sub, bool nonEmpty) {
    int count = 0;
    for (const SeenMessage& m : sub.messages())
        if (m.topic.startsWith("homeassistant/") && m.topic.endsWith("/config") &&
            m.payload.isEmpty() != nonEmpty)
            ++count;
    return count;
}
} // namespace

class TestMqttPublisher : public QObject {
    Q_OBJECT
    std::optional<QTemporaryDir> pFolder;
    std::optional<LocalBroker> pBroker;
    // The number of configs one discovery set holds, used as the expected count wherever a
    // subscriber should see a full set.
    const int pKEntities = int(MqttPayloads::Discovery({}, kBase, Reading(1)).size());

    MqttPublisher::Settings Settings() const {
        MqttPublisher::Settings s;
        // The publisher connects to the local broker started for this test.
        s.connection.host = QStringLiteral("127.0.0.1");
        s.connection.port = pBroker->port();
        s.station.stationId = QStringLiteral("abc123");
        s.station.swVersion = QStringLiteral("1.2.0");
        s.intervalSeconds = 60; // a second reading within the test never passes the limit
        // The delay before answering Home Assistant's birth message is kept between 0 and 50 ms,
        // so the resend happens well within QTRY's wait.
        s.birthDelayMinMs = 0;
        s.birthDelayMaxMs = 50;
        return s;
    }

private slots:
    void init() {
        pFolder.emplace();
        pBroker.emplace(pFolder->path());
        // Each test needs a running broker; a failure here stops the test before any publisher is
        // made.
        QVERIFY(pBroker->Start());
    }
    void cleanup() {
        // The broker is destroyed before the folder, because it was given the folder's path.
        pBroker.reset();
        pFolder.reset();
    }

    void retainedStateAndDiscoveryAfterConnect() {
        MqttPublisher publisher;
        publisher.SetSnapshot(Reading(12.3)); // before the connection: kept for it
        publisher.Start(Settings());
        QCOMPARE(publisher.Base(), kBase);
        // QTRY polls the event loop until the connection has been made and the held snapshot
        // published.
        QTRY_COMPARE(publisher.StatePublishes(), 1);

        // A subscriber arriving later gets everything from the broker's retained store.
        Subscriber fresh(pBroker->port());
        QTRY_COMPARE(ConfigCount(fresh, true), pKEntities);
        QTRY_COMPARE(fresh.Count(kState), 1);
        for (const SeenMessage& m : fresh.messages()) {
            QVERIFY2(m.retained, qPrintable(m.topic));
            // State goes out at QoS 0, while configs and availability go out at QoS 1.
            QCOMPARE(m.qos, m.topic == kState ? 0 : 1);
        }
        const QJsonObject state = QJsonDocument::fromJson(fresh.Last(kState).payload).object();
        QCOMPARE(state.value("speed").toDouble(), 12.3);
        // The snapshot's KPH unit is labelled km/h in the state.
        QCOMPARE(state.value("units").toString(), QStringLiteral("km/h"));
        // The publisher marks itself online on the availability topic once connected.
        QCOMPARE(fresh.Last(kAvailability).payload, QByteArray("online"));
        QCOMPARE(fresh.Last("homeassistant/sensor/abc123/direction/config").retained, true);
    }

    void rateLimitedButAlarmAndConnectionAtOnce() {
        MqttPublisher publisher;
        publisher.Start(Settings());
        // Waits for the connection, so SetSnapshot publishes straight away instead of holding the
        // reading for the connect.
        QTRY_COMPARE(publisher.Client().CurrentState(), MqttClient::State::Connected);
        Subscriber live(pBroker->port(), kState);
        // Ready confirms the subscription is active before anything is published, so no state
        // message is missed.
        QVERIFY(live.Ready(pBroker->port()));

        publisher.SetSnapshot(Reading(10));
        // Nothing has been sent yet, so the first reading is due at once and publishes
        // synchronously.
        QCOMPARE(publisher.StatePublishes(), 1);
        publisher.SetSnapshot(Reading(11)); // within the interval: waits
        publisher.SetSnapshot(Reading(12));
        // With intervalSeconds at 60, readings 11 and 12 are held and not sent.
        QCOMPARE(publisher.StatePublishes(), 1);
        publisher.SetSnapshot(Reading(13, true)); // the alarm goes out at once
        QCOMPARE(publisher.StatePublishes(), 2);
        WindSnapshot lost = Reading(14, true);
        lost.connection = QStringLiteral("connection lost");
        publisher.SetSnapshot(lost); // so does a change of the instrument connection
        QCOMPARE(publisher.StatePublishes(), 3);

        // The live subscriber sees three state messages, for 10, for 13 with the alarm, and for
        // the lost connection. Readings 11 and 12 never reach the broker.
        QTRY_COMPARE(live.Count(kState), 3);
        const QJsonObject last = QJsonDocument::fromJson(live.Last(kState).payload).object();
        QCOMPARE(last.value("alarm").toBool(), true);
        QCOMPARE(last.value("connection").toString(), QStringLiteral("connection lost"));
    }

    void pulledReadingsTakenOnlyWhenDue() {
        MqttPublisher publisher;
        int pulls = 0;
        bool alarm = false;
        // The source counts its own calls, which shows when the publisher actually pulls a
        // snapshot. The alarm variable is captured by reference, so it can be changed mid-test.
        publisher.SetSource([&] {
            ++pulls;
            return Reading(10 + pulls, alarm);
        });
        publisher.Start(Settings());
        QTRY_COMPARE(publisher.Client().CurrentState(), MqttClient::State::Connected);
        const int pullsAtConnect = pulls;
        // ReadingArrived only announces a reading. The publisher pulls from the source only when a
        // publish is due.
        publisher.ReadingArrived(false, QStringLiteral("connected")); // due: the first
        QCOMPARE(publisher.StatePublishes(), 1);
        const int pullsAfterFirst = pulls;
        for (int i = 0; i < 100; ++i) // within the interval: not even looked at
            publisher.ReadingArrived(false, QStringLiteral("connected"));
        // A hundred announcements inside the interval cause no pull at all.
        QCOMPARE(pulls, pullsAfterFirst);
        QCOMPARE(publisher.StatePublishes(), 1);
        alarm = true;
        // An announced alarm bypasses the interval, and the publisher pulls exactly one fresh
        // snapshot for it.
        publisher.ReadingArrived(true, QStringLiteral("connected")); // at once
        QCOMPARE(publisher.StatePublishes(), 2);
        QCOMPARE(pulls, pullsAfterFirst + 1);
        // Connecting may itself have pulled the source, but at most once.
        QVERIFY(pullsAtConnect <= 1);
    }

    // The quality entities as Home Assistant reads them: the retained configs and state taken
    // from the broker by mosquitto_sub and held to Home Assistant's sensor rules by a script of
    // its own (options, unit %, state_class, the state each template renders), for a good, a
    // suspect and a failed reading and one without the shares known yet.
    void qualityEntitiesAsHomeAssistantReadsThem_data() {
        QTest::addColumn<int>("speedFlag");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("recovery");
        // 0.99512 is published as 99.5 percent. "None" is what the check prints when the state
        // holds null for recovery_24h.
        QTest::newRow("good") << int(wind::QcFlag::Pass) << "good"
                              << "99.5";
        QTest::newRow("suspect") << int(wind::QcFlag::Suspect) << "suspect"
                                 << "99.5";
        QTest::newRow("failed") << int(wind::QcFlag::Fail) << "bad"
                                << "99.5";
        QTest::newRow("shares not known yet") << int(wind::QcFlag::Pass) << "good"
                                              << "None";
    }
    void qualityEntitiesAsHomeAssistantReadsThem() {
        QFETCH(int, speedFlag);
        QFETCH(QString, quality);
        QFETCH(QString, recovery);
        WindSnapshot s = Reading(12);
        s.qc.speed = wind::QcFlag(speedFlag);
        if (recovery != QLatin1String("None")) {
            s.recovery24h = 0.99512;
            s.goodShareToday = 0.9931;
        }
        MqttPublisher publisher;
        publisher.SetSnapshot(s);
        publisher.Start(Settings());
        QTRY_COMPARE(publisher.StatePublishes(), 1);
        Subscriber fresh(pBroker->port());
        QTRY_COMPARE(ConfigCount(fresh, true), pKEntities);

        QProcess check;
        // Runs a Python checker, with the broker port and the discovery prefix as arguments. It
        // reports its findings on stdout and any violation on stderr, with a non-zero exit.
        check.start(QStringLiteral(HA_PYTHON),
                    {QStringLiteral(HA_CHECK), QString::number(pBroker->port()),
                     QStringLiteral("homeassistant")});
        QVERIFY(check.waitForFinished(60000));
        const QString errors = QString::fromUtf8(check.readAllStandardError());
        QVERIFY2(check.exitCode() == 0, qPrintable(errors));
        QMap<QString, QString> shown;
        // Each stdout line is "entity<TAB>rendered state". Lines without a tab, or starting with
        // one, are skipped.
        for (const QByteArray& line : check.readAllStandardOutput().split('\n'))
            if (const int tab = line.indexOf('\t'); tab > 0)
                shown.insert(QString::fromUtf8(line.left(tab)),
                             QString::fromUtf8(line.mid(tab + 1)));
        QCOMPARE(shown.value("quality"), quality);
        QCOMPARE(shown.value("recovery_24h"), recovery);
        // The speed template renders 12 as "12".
        QCOMPARE(shown.value("speed"), QStringLiteral("12"));
    }

    void homeAssistantBirthResendsDiscovery() {
        MqttPublisher publisher;
        publisher.SetSnapshot(Reading(5));
        publisher.Start(Settings());
        QTRY_COMPARE(publisher.StatePublishes(), 1);
        Subscriber live(pBroker->port(), QStringLiteral("homeassistant/sensor/#"));
        QVERIFY(live.Ready(pBroker->port()));
        // The retained ones, less the alarm (a binary sensor) and the reset button.
        QCOMPARE(ConfigCount(live, true), pKEntities - 2);

        // Publishing "online" to homeassistant/status imitates Home Assistant's birth message.
        QVERIFY(PublishWithTool(pBroker->port(), "homeassistant/status", "online"));
        // Each sensor config is sent again, so the live subscriber now holds two copies of each.
        QTRY_COMPARE(ConfigCount(live, true), 2 * (pKEntities - 2));
        QVERIFY(publisher.StatePublishes() >= 2); // the state follows the configs
    }

    void discoveryOffRemovesTheConfigs() {
        MqttPublisher publisher;
        publisher.SetSnapshot(Reading(5));
        publisher.Start(Settings());
        QTRY_COMPARE(publisher.StatePublishes(), 1);
        {
            // This scoped subscriber confirms the configs are retained, and is disconnected before
            // the live one subscribes.
            Subscriber fresh(pBroker->port());
            QTRY_COMPARE(ConfigCount(fresh, true), pKEntities);
        }
        Subscriber live(pBroker->port());
        QVERIFY(live.Ready(pBroker->port()));
        // Turning discovery off at run time must clear the configs the broker holds.
        publisher.SetDiscovery(false);
        // Empty retained payloads, on every config topic the station may have used.
        QTRY_COMPARE(ConfigCount(live, false), int(MqttPayloads::DiscoveryRemoval({}).size()));

        // A subscriber arriving afterwards receives no retained configs.
        Subscriber fresh(pBroker->port());
        QVERIFY(fresh.Ready(pBroker->port()));
        QCOMPARE(ConfigCount(fresh, true), 0);
        QCOMPARE(fresh.Count(kState), 1); // the state stays
    }

    void startingWithDiscoveryOffRemovesLeftovers() {
        {
            // The first publisher leaves a retained discovery set, and is destroyed at the end of
            // this block.
            MqttPublisher before;
            before.SetSnapshot(Reading(5));
            before.Start(Settings());
            QTRY_COMPARE(before.StatePublishes(), 1);
        }
        MqttPublisher publisher;
        publisher.SetSnapshot(Reading(5));
        MqttPublisher::Settings settings = Settings();
        settings.discovery = false;
        // Starting with discovery off must clear what the earlier run left, not only refrain from
        // publishing.
        publisher.Start(settings);
        QTRY_COMPARE(publisher.StatePublishes(), 1);
        Subscriber fresh(pBroker->port());
        QVERIFY(fresh.Ready(pBroker->port()));
        QCOMPARE(ConfigCount(fresh, true), 0);
    }

    void refusalSaidOnceWithTheReason() {
        const quint16 port = pBroker->port();
        // The broker is restarted on the same port with user and password checks, so the
        // publisher's saved port still reaches it.
        pBroker->Kill();
        LocalBroker::Options options;
        options.user = QStringLiteral("station");
        options.password = QStringLiteral("right");
        QVERIFY(pBroker->Start(options, port));
        MqttPublisher publisher;
        QSignalSpy said(&publisher, &MqttPublisher::message);
        MqttPublisher::Settings settings = Settings();
        settings.connection.user = QStringLiteral("station");
        settings.connection.password = QStringLiteral("wrong");
        // A short first retry makes three refusals happen quickly.
        settings.connection.firstRetryMs = 50;
        publisher.Start(settings);
        // Many attempts, but only one message: repeats of the same refusal are not reported again.
        QTRY_VERIFY(publisher.Client().Attempts() >= 3); // refused again and again
        QCOMPARE(said.size(), 1);
        const auto m = said.at(0).at(0).value<StationMessage>();
        QCOMPARE(m.kind, StationMessage::Kind::Error);
        QCOMPARE(m.source, QStringLiteral("mqtt"));
        QCOMPARE(m.text, QStringLiteral("MQTT: cannot connect to 127.0.0.1:%1: refused: not "
                                        "authorised; trying again.")
                             .arg(port));
        // The text names host, port and reason, but never the password given.
        QVERIFY(!m.text.contains("wrong"));
    }

    void connectedLostAndBackSaid() {
        MqttPublisher publisher;
        QSignalSpy said(&publisher, &MqttPublisher::message);
        MqttPublisher::Settings settings = Settings();
        settings.connection.firstRetryMs = 50;
        settings.connection.maxRetryMs = 200;
        publisher.Start(settings);
        const QString where = QStringLiteral("127.0.0.1:%1").arg(pBroker->port());
        // Gives the most recent StationMessage emitted.
        const auto last = [&] { return said.constLast().at(0).value<StationMessage>(); };
        QTRY_COMPARE(said.size(), 1);
        // The first message reports the connection, as information.
        QCOMPARE(last().text, "MQTT: connected to " + where + ".");
        QCOMPARE(last().kind, StationMessage::Kind::Information);

        const quint16 port = pBroker->port();
        pBroker->Kill();
        QTRY_VERIFY(said.size() >= 2);
        QCOMPARE(said.at(1).at(0).value<StationMessage>().text,
                 "MQTT: the connection to " + where + " was lost; reconnecting.");
        QCOMPARE(said.at(1).at(0).value<StationMessage>().kind, StationMessage::Kind::Warning);
        // After the loss is reported, later failed attempts add at most one more message.
        QTRY_VERIFY(publisher.Client().Attempts() >= 4); // failing quietly after the first
        const int whileDown = int(said.size());
        QVERIFY2(whileDown <= 3, qPrintable(last().text));

        QVERIFY(pBroker->Start({}, port));
        // The 15 s allows for the retry delay and for the broker's own start.
        QTRY_COMPARE_WITH_TIMEOUT(int(said.size()), whileDown + 1, 15000);
        // The reconnection is reported as a recovery, with "again" in the text.
        QCOMPARE(last().text, "MQTT: connected to " + where + " again.");
        QCOMPARE(last().kind, StationMessage::Kind::Recovery);
    }

    void ownDiscoveryPrefixAndItsStatusTopic() {
        MqttPublisher publisher;
        publisher.SetSnapshot(Reading(5));
        MqttPublisher::Settings settings = Settings();
        settings.discoveryPrefix = QStringLiteral("ha/disc");
        publisher.Start(settings);
        QTRY_COMPARE(publisher.StatePublishes(), 1);
        Subscriber live(pBroker->port());
        QVERIFY(live.Ready(pBroker->port()));
        // With the prefix "ha/disc", nothing is published under homeassistant/, so ConfigCount
        // finds none.
        QCOMPARE(ConfigCount(live, true), 0); // nothing under "homeassistant/"
        QCOMPARE(live.Count("ha/disc/sensor/abc123/speed/config"), 1);

        // Home Assistant's default status topic is not this one's: not even listened to (it
        // would have arrived first).
        QSignalSpy heard(const_cast<MqttClient*>(&publisher.Client()),
                         &MqttClient::messageReceived);
        // Two birth messages are sent, but only the one under the publisher's own prefix triggers
        // a resend. The speed config therefore arrives a second time, not a third.
        QVERIFY(PublishWithTool(pBroker->port(), "homeassistant/status", "online"));
        QVERIFY(PublishWithTool(pBroker->port(), "ha/disc/status", "online"));
        QTRY_COMPARE(live.Count("ha/disc/sensor/abc123/speed/config"), 2);
        // Only the status topics: while the start's scan for leftover configs is still open (a
        // slow run), the client also hears its own retained configs.
        QStringList statusHeard;
        // Keeps only messages on status topics. The client must have heard its own prefix's status
        // and not Home Assistant's default one.
        for (const QList<QVariant>& message : heard)
            if (message.at(0).toString().endsWith(QLatin1String("/status")))
                statusHeard << message.at(0).toString();
        QCOMPARE(statusHeard, QStringList{QStringLiteral("ha/disc/status")});
    }

    void firmwareKnownLaterResendsDiscovery() {
        MqttPublisher publisher;
        publisher.SetSnapshot(Reading(5));
        publisher.Start(Settings());
        QTRY_COMPARE(publisher.StatePublishes(), 1);
        const QString speedConfig = QStringLiteral("homeassistant/sensor/abc123/speed/config");
        Subscriber live(pBroker->port());
        QVERIFY(live.Ready(pBroker->port()));
        // The first configs have no hw_version, because the firmware was not known yet.
        QVERIFY(!QJsonDocument::fromJson(live.Last(speedConfig).payload)
                     .object()
                     .value("device")
                     .toObject()
                     .contains("hw_version"));
        WindSnapshot later = Reading(6, true); // the alarm makes it go out at once
        later.firmware = QStringLiteral("1.10");
        // The snapshot now carries firmware, so the publisher sends the configs again with
        // hw_version set.
        publisher.SetSnapshot(later);
        QTRY_COMPARE(live.Count(speedConfig), 2);
        QCOMPARE(QJsonDocument::fromJson(live.Last(speedConfig).payload)
                     .object()
                     .value("device")
                     .toObject()
                     .value("hw_version")
                     .toString(),
                 QStringLiteral("1.10"));
    }

    // What an earlier version left retained (alert configs and a button under
    // "homeassistant/", a rule state under a title's key) and a rule removed while running are
    // cleared; the rules that exist keep their config and state.
    void leftoversAndRemovedRulesCleared() {
        const QString oldButton =
            QStringLiteral("homeassistant/button/ventaro_abc123/reset/config");
        const QString oldAlert =
            QStringLiteral("homeassistant/binary_sensor/ventaro_abc123/alert_windy/config");
        const QString oldState = kBase + QStringLiteral("/alert/windy");
        // Seeds retained leftovers with mosquitto_pub: -r retains each message, and -q 1 sends it
        // at QoS 1.
        for (const QString& topic : {oldButton, oldAlert, oldState})
            QVERIFY(RunTool(QStringLiteral("mosquitto_pub"),
                            {"-h", "127.0.0.1", "-p", QString::number(pBroker->port()), "-r", "-q",
                             "1", "-t", topic, "-m", "{}"}));
        MqttPublisher publisher;
        publisher.SetSnapshot(Reading(5));
        // Two alert rules, each given a config. Rule 0000aaaa's state is published as ON, which is
        // checked below.
        publisher.SetAlertRules(
            {{QStringLiteral("0000aaaa"), QStringLiteral("Gust"), false, true},
             {QStringLiteral("0000bbbb"), QStringLiteral("Lull"), false, false}});
        publisher.Start(Settings());
        const QString a =
            QStringLiteral("homeassistant/binary_sensor/abc123/alert_0000aaaa/config");
        const QString b =
            QStringLiteral("homeassistant/binary_sensor/abc123/alert_0000bbbb/config");
        Subscriber live(pBroker->port());
        QTRY_VERIFY(!live.Last(a).payload.isEmpty() && !live.Last(b).payload.isEmpty());
        QTRY_COMPARE(live.Last(kBase + "/alert/0000aaaa").payload, QByteArray("ON"));
        // Each leftover topic is cleared with an empty retained payload.
        for (const QString& topic : {oldButton, oldAlert, oldState})
            QTRY_VERIFY2(live.Last(topic).payload.isEmpty(), qPrintable(topic));
        // The station's own button comes back after the old one is gone.
        QTRY_VERIFY(live.Count(QStringLiteral("homeassistant/button/abc123/reset/config")) >= 2);

        // Dropping rule 0000bbbb while running must clear both its config and its state topic.
        publisher.SetAlertRules(
            {{QStringLiteral("0000aaaa"), QStringLiteral("Gust"), false, true}});
        QTRY_VERIFY(live.Last(b).payload.isEmpty());
        QTRY_VERIFY(live.Last(kBase + "/alert/0000bbbb").payload.isEmpty());
        // What the broker still holds: a newcomer gets a's config and nothing for b or the old
        // button. (A late echo of b's own config may make the publisher clear it once more:
        // an empty message, not a config.)
        Subscriber fresh(pBroker->port());
        QVERIFY(fresh.Ready(pBroker->port()));
        // Counts the retained, non-empty messages a newcomer received on one topic.
        const auto retained = [&fresh](const QString& topic) {
            int held = 0;
            for (const SeenMessage& m : fresh.messages())
                held += m.topic == topic && m.retained && !m.payload.isEmpty();
            return held;
        };
        QCOMPARE(retained(a), 1);
        QCOMPARE(retained(b), 0);
        QCOMPARE(retained(oldButton), 0);
    }

    void everythingAgainAfterBrokerRestart() {
        MqttPublisher publisher;
        publisher.SetSnapshot(Reading(7));
        publisher.Start(Settings());
        QTRY_COMPARE(publisher.StatePublishes(), 1);
        const quint16 port = pBroker->port();
        pBroker->Kill();
        // After the broker is killed, the client waits to reconnect.
        QTRY_COMPARE(publisher.Client().CurrentState(), MqttClient::State::Waiting);
        QVERIFY(pBroker->Start({}, port)); // without persistence: it remembers nothing

        // After the reconnect the state is published again; the 15 s allows for the retry delay.
        QTRY_COMPARE_WITH_TIMEOUT(publisher.StatePublishes(), 2, 15000);
        Subscriber fresh(port);
        // The restarted broker held nothing, so the full discovery set and the availability must
        // have been sent again.
        QTRY_COMPARE(ConfigCount(fresh, true), pKEntities);
        QTRY_COMPARE(fresh.Count(kState), 1);
        QCOMPARE(fresh.Last(kAvailability).payload, QByteArray("online"));
    }
};

QTEST_GUILESS_MAIN(TestMqttPublisher)
#include "tst_MqttPublisher.moc"
