// SPDX-License-Identifier: GPL-3.0-or-later
// The connection against a real Mosquitto broker: availability and will, absent and restarted
// brokers, refusals, TLS, and a listener that never answers.
#include "BrokerRig.h"
#include "TestCertificates.h"

#include "mqtt/MqttClient.h"

#include <QSignalSpy>
#include <QtTest>

#include <optional>

namespace {
const QString kAvailability = QStringLiteral("ventaro/test/availability");

MqttConfig Config(quint16 port) {
    MqttConfig c;
    c.host = QStringLiteral("127.0.0.1");
    c.port = port;
    c.availabilityTopic = kAvailability;
    return c;
}
} // namespace

class TestMqttClient : public QObject {
    Q_OBJECT
    std::optional<QTemporaryDir> pFolder;
    std::optional<LocalBroker> pBroker;

    // A fresh subscriber sees what the broker keeps: the retained availability (an empty
    // message when there is none after 5 s, which the caller's comparison then reports).
    static SeenMessage RetainedAvailability(quint16 port) {
        Subscriber fresh(port, kAvailability);
        for (int i = 0; i < 250 && fresh.Count(kAvailability) == 0; ++i)
            QTest::qWait(20);
        return fresh.Last(kAvailability);
    }

private slots:
    void init() {
        pFolder.emplace();
        QVERIFY(pFolder->isValid());
        pBroker.emplace(pFolder->path());
    }
    void cleanup() {
        pBroker.reset();
        pFolder.reset();
    }

    void connectsThenOnlineAndOrderlyStopOffline() {
        QVERIFY(pBroker->Start());
        MqttClient client;
        QSignalSpy connected(&client, &MqttClient::connected);
        QVERIFY(connected.isValid());
        client.Start(Config(pBroker->port()));
        QTRY_COMPARE(client.CurrentState(), MqttClient::State::Connected);
        QCOMPARE(client.StateText(), QStringLiteral("connected"));
        QCOMPARE(connected.size(), 1);

        SeenMessage online = RetainedAvailability(pBroker->port());
        QCOMPARE(online.payload, QByteArray("online"));
        QVERIFY(online.retained);
        QCOMPARE(online.qos, 1);

        Subscriber live(pBroker->port(), kAvailability);
        QVERIFY(live.Ready(pBroker->port()));
        client.Stop();
        QCOMPARE(client.StateText(), QStringLiteral("off"));
        QTRY_COMPARE(live.Last(kAvailability).payload, QByteArray("offline"));
        const SeenMessage offline = RetainedAvailability(pBroker->port());
        QCOMPARE(offline.payload, QByteArray("offline"));
        QVERIFY(offline.retained);
    }

    void willWhenTheProgramIsKilled() {
        QVERIFY(pBroker->Start());
        QProcess child;
        child.start(QStringLiteral(MQTT_CHILD), {QString::number(pBroker->port()), kAvailability});
        QVERIFY(child.waitForStarted(5000));
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("connected"),
                                 10000);
        QCOMPARE(RetainedAvailability(pBroker->port()).payload, QByteArray("online"));

        child.kill(); // SIGKILL: no orderly stop, so only the broker's copy of the will speaks
        QVERIFY(child.waitForFinished(5000));
        QTRY_COMPARE_WITH_TIMEOUT(RetainedAvailability(pBroker->port()).payload,
                                  QByteArray("offline"), 10000);
        QVERIFY(RetainedAvailability(pBroker->port()).retained);
    }

    void brokerAbsentAtStartThenAppearing() {
        const quint16 port = FreeLoopbackPort();
        MqttClient client;
        QSignalSpy finished(&client, &MqttClient::attemptFinished);
        client.Start(Config(port));
        QTRY_COMPARE(client.CurrentState(), MqttClient::State::Waiting);
        QCOMPARE(client.StateText(),
                 QStringLiteral("no broker at 127.0.0.1:%1 (connection refused)").arg(port));
        QCOMPARE(finished.first().at(0).toBool(), false);

        QVERIFY(pBroker->Start({}, port));
        QTRY_COMPARE_WITH_TIMEOUT(client.CurrentState(), MqttClient::State::Connected, 10000);
        QCOMPARE(RetainedAvailability(port).payload, QByteArray("online"));
    }

    void brokerKilledAndRestarted() {
        QVERIFY(pBroker->Start());
        const quint16 port = pBroker->port();
        MqttClient client;
        QSignalSpy connected(&client, &MqttClient::connected);
        MqttConfig config = Config(port);
        config.firstRetryMs = 200; // waits of 0.2, 0.4, 0.8 s... keep the test short
        config.retryJitter = 0;    // the waits exactly, for the comparison below
        client.Start(config);
        QTRY_COMPARE(client.CurrentState(), MqttClient::State::Connected);

        pBroker->Kill();
        QTRY_COMPARE(client.CurrentState(), MqttClient::State::Waiting);
        // Two refused attempts after the loss; the waits double: no spin.
        QTRY_VERIFY_WITH_TIMEOUT(
            client.Attempts() >= 3 && client.CurrentState() == MqttClient::State::Waiting, 10000);
        const int attempts = client.Attempts();
        QCOMPARE(client.RetryDelayMs(), 200 << (attempts - 1)); // 0.8 s after the third
        QVERIFY2(attempts <= 5, qPrintable(QString::number(attempts)));

        // The restarted broker kept nothing: what it holds now was published again.
        QVERIFY(pBroker->Start({}, port));
        QTRY_COMPARE_WITH_TIMEOUT(client.CurrentState(), MqttClient::State::Connected, 15000);
        QCOMPARE(connected.size(), 2);
        QCOMPARE(RetainedAvailability(port).payload, QByteArray("online"));
    }

    void refusalsInWords_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("words");
        // Mosquitto answers a wrong password with "not authorised".
        QTest::newRow("wrong password") << "alice"
                                        << "wrong"
                                        << "refused: not authorised";
        QTest::newRow("unknown user") << "bob"
                                      << "secret"
                                      << "refused: not authorised";
        QTest::newRow("no credentials") << ""
                                        << ""
                                        << "refused: not authorised";
        QTest::newRow("right password") << "alice"
                                        << "s3cret pass"
                                        << "connected";
    }
    void refusalsInWords() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, words);
        LocalBroker::Options options;
        options.user = QStringLiteral("alice");
        options.password = QStringLiteral("s3cret pass");
        QVERIFY(pBroker->Start(options));
        MqttClient client;
        QSignalSpy finished(&client, &MqttClient::attemptFinished);
        MqttConfig config = Config(pBroker->port());
        config.user = user;
        config.password = password;
        client.Start(config);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(1).toString(), words);
        QCOMPARE(client.StateText(), words);
        QVERIFY(!client.StateText().contains(password) || password.isEmpty());
    }

    void tlsOutcomes_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("ca"); // "good", "other" or "missing"
        QTest::addColumn<QString>("words");
        QTest::newRow("good CA, right name") << "localhost"
                                             << "good"
                                             << "connected";
        QTest::newRow("wrong CA") << "localhost"
                                  << "other"
                                  << "TLS failed: unable to get local issuer certificate";
        QTest::newRow("wrong host name") << "127.0.0.1"
                                         << "good"
                                         << "TLS failed: hostname mismatch";
        QTest::newRow("CA file missing") << "localhost"
                                         << "missing"
                                         << "TLS failed: the CA file cannot be read";
    }
    void tlsOutcomes() {
        QFETCH(QString, host);
        QFETCH(QString, ca);
        QFETCH(QString, words);
        TestCertificates certs;
        QVERIFY(certs.Make(pFolder->path()));
        LocalBroker::Options options;
        options.certFile = certs.certFile;
        options.keyFile = certs.keyFile;
        QVERIFY(pBroker->Start(options));

        MqttClient client;
        QSignalSpy finished(&client, &MqttClient::attemptFinished);
        MqttConfig config = Config(pBroker->port());
        config.host = host;
        config.tls = true;
        config.caFile = ca == QLatin1String("good")    ? certs.caFile
                        : ca == QLatin1String("other") ? certs.otherCaFile
                                                       : pFolder->filePath("absent.crt");
        client.Start(config);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished.first().at(1).toString(), words);
    }

    void listenerThatNeverAnswers_data() {
        QTest::addColumn<bool>("tls");
        QTest::newRow("plain: CONNECT unanswered") << false;
        QTest::newRow("TLS: handshake stalls") << true;
    }
    void listenerThatNeverAnswers() {
        QFETCH(bool, tls);
        QTcpServer silent; // accepts, then says nothing
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        MqttClient client;
        QSignalSpy finished(&client, &MqttClient::attemptFinished);
        MqttConfig config = Config(silent.serverPort());
        config.tls = tls;
        config.connectTimeoutMs = 500;
        client.Start(config);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(1).toString(), QStringLiteral("no answer"));
        QCOMPARE(client.CurrentState(), MqttClient::State::Waiting);
        QVERIFY(silent.hasPendingConnections() || silent.isListening());
    }

    void subscriptionsReceiveMessages() {
        QVERIFY(pBroker->Start());
        MqttClient client;
        QSignalSpy received(&client, &MqttClient::messageReceived);
        client.Subscribe(QStringLiteral("homeassistant/status"), 1);
        client.Start(Config(pBroker->port()));
        QTRY_COMPARE(client.CurrentState(), MqttClient::State::Connected);
        // The subscription is in place once the broker answers; publish until it arrives.
        QTRY_VERIFY_WITH_TIMEOUT(
            (PublishWithTool(pBroker->port(), "homeassistant/status", "online"),
             !received.isEmpty()),
            10000);
        QCOMPARE(received.first().at(0).toString(), QStringLiteral("homeassistant/status"));
        QCOMPARE(received.first().at(1).toByteArray(), QByteArray("online"));
    }
};

QTEST_GUILESS_MAIN(TestMqttClient)
#include "tst_MqttClient.moc"
