// SPDX-License-Identifier: GPL-3.0-or-later
// The channels against real local servers: ntfy over HTTP, e-mail through a local SMTP server
// (plain, STARTTLS and TLS with a login), a desktop notification on a private D-Bus session
// bus with a notification server that records, and a command that records its environment.
#include "LocalHttpServer.h"
#include "alerts/AlertChannels.h"
#include "alerts/CommandChannel.h"
#include "alerts/DesktopChannel.h"
#include "alerts/NtfyChannel.h"
#include "alerts/SmtpChannel.h"

#include "../mqtt/TestCertificates.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace alerts;

namespace {

// Every test starts from this raised gust alert and changes only what its case needs; the desktop
// test also compares the shown body against a fresh copy of its text.
AlertMessage Raised() {
    AlertMessage m;
    m.title = QStringLiteral("Gust over 25 kn");
    m.text = QStringLiteral("3-s gust at or above 25 kn at 14:02. 3-s gust 27.3 kn.");
    m.state = QStringLiteral("raised");
    m.rule = QStringLiteral("gust-over-25-kn");
    m.condition = QStringLiteral("gust-above");
    m.time = QDateTime(QDate(2026, 6, 1), QTime(14, 2), Qt::UTC);
    m.value = 27.3;
    m.unit = QStringLiteral("kn");
    return m;
}

// What the channel answered: waits for `finished`, gives (ok, words).
QPair<bool, QString> Answer(AlertChannel& channel, const AlertMessage& message,
                            int timeoutMs = 20000) {
    // The spy is connected before Send, so no emission of finished can happen unseen. The first
    // emission's two arguments are read as (ok, words); if nothing arrives within the timeout the
    // answer is false with "(no answer)".
    QSignalSpy spy(&channel, &AlertChannel::finished);
    channel.Send(message);
    if (!spy.wait(timeoutMs))
        return {false, QStringLiteral("(no answer)")};
    return {spy.at(0).at(0).toBool(), spy.at(0).at(1).toString()};
}

} // namespace

// The freedesktop notification server, as a desktop has one: records each Notify.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One recorded Notify call, holding only the arguments the tests compare.
    struct Shown {
        QString app, summary, body;
        uint replaces;
        QVariantMap hints;
    };
    QList<Shown> shown;
    // Id counter for new notifications: the first Notify without an id to replace returns 41.
    uint next = 40;

public slots:
    // The parameters follow the freedesktop Notify call, and ExportAllSlots exposes this slot on
    // the bus. Icon, actions and timeout are accepted but not recorded.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout) {
        Q_UNUSED(icon)
        Q_UNUSED(actions)
        Q_UNUSED(timeout)
        shown.append({app, summary, body, replaces, hints});
        // A call that names an id to replace gets that id back; otherwise a new one is taken. With
        // next at 40, the first new notification is 41 and next becomes 41.
        return replaces ? replaces : ++next;
    }
};

// pDir lives for the whole run and holds the certificates, the recorded environment and the marker
// file of the command test. pBus and pNotifications make up the private notification bus.
class TestAlertChannels : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void ntfy_data();
    void ntfy();
    void ntfyNoAnswer();
    void smtpSaysTheLimitThatEndedIt();
    void command_data();
    void command();
    void smtp_data();
    void smtp();
    void desktop();
    void sendTest();

private:
    QTemporaryDir pDir;
    TestCertificates pCerts;
    bool pHaveCerts = false;
    QProcess pBus;
    NotificationServer pNotifications;
};

void TestAlertChannels::initTestCase() {
    QVERIFY(pDir.isValid());
    // The certificates are made once: the SMTP rows use the CA, the other CA, and the server's
    // certificate and key.
    pHaveCerts = pCerts.Make(pDir.path());
    QVERIFY(pHaveCerts);

    // A private session bus: the channel must never reach the desktop of whoever runs the test.
    pBus.setProgram(QStringLiteral("dbus-daemon"));
    // --nofork keeps the daemon as this child process, so the kill at cleanup stops it.
    // --print-address=1 writes the bus address to its standard output, which is read below.
    pBus.setArguments({"--session", "--nofork", "--print-address=1"});
    pBus.start();
    QVERIFY(pBus.waitForStarted());
    // Polls until the daemon has printed its address line.
    QTRY_VERIFY(pBus.canReadLine());
    const QByteArray address = pBus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    // Set before any channel opens the session bus, so DesktopChannel's calls go to this daemon
    // and not to the user's desktop.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // The notification server uses a connection of its own, named "server", separate from the
    // session connection the channel opens from the environment.
    QDBusConnection server =
        QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("server"));
    QVERIFY(server.isConnected());
    QVERIFY(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &pNotifications,
                                  QDBusConnection::ExportAllSlots));
    // Claiming the well-known name routes Notify calls for it to pNotifications.
    QVERIFY(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
}

void TestAlertChannels::cleanupTestCase() {
    // The named connection is dropped before the daemon is killed; the wait reaps the process.
    QDBusConnection::disconnectFromBus(QStringLiteral("server"));
    pBus.kill();
    pBus.waitForFinished();
}

void TestAlertChannels::ntfy_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QByteArray>("priority");
    QTest::addColumn<QByteArray>("tags");
    // No token and no click page. A raised alert is expected with priority 4 and the wind_face
    // tag, an all clear with priority 3 and white_check_mark.
    QTest::newRow("an alert, open topic")
        << ""
        << "" << 200 << "raised" << true << "sent" << QByteArray("4") << QByteArray("wind_face");
    QTest::newRow("all clear, protected topic, a page to open")
        << "tk_secret"
        << "http://192.168.1.5:8470/" << 200 << "cleared" << true << "sent" << QByteArray("3")
        << QByteArray("white_check_mark");
    // A refusal must be explained in words and still name the HTTP status.
    QTest::newRow("a wrong token is refused in words")
        << "tk_wrong"
        << "" << 403 << "raised" << false << "the token is wrong (HTTP 403)" << QByteArray("4")
        << QByteArray("wind_face");
    QTest::newRow("too many messages") << ""
                                       << "" << 429 << "raised" << false << "too many messages"
                                       << QByteArray("4") << QByteArray("wind_face");
    QTest::newRow("a broken server") << ""
                                     << "" << 500 << "raised" << false << "HTTP 500"
                                     << QByteArray("4") << QByteArray("wind_face");
}

void TestAlertChannels::ntfy() {
    QFETCH(QString, token);
    QFETCH(QString, click);
    QFETCH(int, status);
    QFETCH(QString, state);
    QFETCH(bool, ok);
    QFETCH(QString, words);
    QFETCH(QByteArray, priority);
    QFETCH(QByteArray, tags);
    // Each row's server answers its status with an empty JSON object, whatever the request.
    LocalHttpServer server;
    LocalHttpServer::Reply reply;
    reply.status = status;
    reply.body = "{}";
    server.SetDefaultReply(reply);
    // The base URL ends in a slash, and the request target must still come out as "/kite-spot".
    NtfyChannel channel({server.BaseUrl() + "/", QStringLiteral("kite-spot"), token, click});
    AlertMessage message = Raised();
    message.state = state;
    // A title that is not ASCII must go out as a UTF-8 base64 encoded word in X-Title, as the
    // comparison below builds it.
    message.title = QStringLiteral("Wind from 250°–320°"); // not ASCII: an encoded word
    const auto [sent, said] = Answer(channel, message);
    QCOMPARE(sent, ok);
    QVERIFY2(said.contains(words), qPrintable(said));
    // Every token in the rows starts with "tk_", so this checks that no token appears in the
    // words, even when the request is refused.
    QVERIFY(!said.contains(QStringLiteral("tk_")));
    // Exactly one request is made for each row, the 403, 429 and 500 cases included.
    QCOMPARE(server.Requests().size(), 1);
    const LocalHttpServer::Request& r = server.Requests().at(0);
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.target, QByteArray("/kite-spot"));
    QCOMPARE(r.Header("X-Priority"), priority);
    QCOMPARE(r.Header("X-Tags"), tags);
    QCOMPARE(r.Header("X-Title"),
             "=?UTF-8?B?" + QStringLiteral("Wind from 250°–320°").toUtf8().toBase64() + "?=");
    // With no token the Authorization header must be absent, not an empty bearer.
    QCOMPARE(r.Header("Authorization"),
             token.isEmpty() ? QByteArray() : "Bearer " + token.toUtf8());
    QCOMPARE(r.Header("X-Click"), click.toUtf8());
}

void TestAlertChannels::ntfyNoAnswer() {
    LocalHttpServer server;
    // The server accepts the request and never replies, so only the channel's own 1000 ms limit
    // can end the wait, well inside Answer's 20 s.
    server.Fail(LocalHttpServer::Failure::Hang);
    NtfyChannel::Settings settings{server.BaseUrl(), QStringLiteral("t"), {}, {}};
    settings.timeoutMs = 1000;
    NtfyChannel channel(settings);
    const auto [sent, said] = Answer(channel, Raised());
    QVERIFY(!sent);
    QCOMPARE(said, QStringLiteral("no answer within 1 s"));
}

void TestAlertChannels::smtpSaysTheLimitThatEndedIt() {
    // A mail server that takes the connection and never greets: the connect limit ends the
    // attempt, and the words name that limit, not the whole message's.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    // Accepted sockets are kept, not closed, so the client sees a connection that is up but
    // silent. Finding held non-empty afterwards proves the TCP connect itself succeeded.
    QList<QTcpSocket*> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection())
            held << socket;
    });
    SmtpChannel::Settings s;
    s.server = QStringLiteral("127.0.0.1");
    s.port = silent.serverPort();
    s.security = QStringLiteral("none");
    s.from = QStringLiteral("ventaro@example.org");
    s.to = QStringList{"coach@example.org"};
    s.timeoutSeconds = 15;
    // The connect limit is 1 s against 15 s for the whole message, so the expected "1 s" can only
    // come from the connect limit.
    s.connectTimeoutSeconds = 1;
    SmtpChannel channel(s);
    const auto [sent, said] = Answer(channel, Raised());
    QVERIFY(!sent);
    QCOMPARE(said, QStringLiteral("no answer within 1 s"));
    QVERIFY(!held.isEmpty());
}

void TestAlertChannels::command_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("words");
    // A Python one-liner that writes its whole environment as JSON to the path given as its first
    // argument; the first row fills that in as env.json.
    const QString record =
        QStringLiteral("/usr/bin/python3 -c \"import json, os, sys; json.dump(dict(os.environ), "
                       "open(sys.argv[1], 'w'))\" %1");
    QTest::newRow("the alert in the environment")
        << record.arg(pDir.filePath(QStringLiteral("env.json"))) << 20000 << true << "ran";
    // Only the program's file name, alert-hook, is expected in the words, not its whole path.
    QTest::newRow("a program that is not there")
        << "/nonexistent/alert-hook --now" << 20000 << false << "could not start alert-hook";
    QTest::newRow("a failing program")
        << "/bin/false" << 20000 << false << "the command ended with code 1";
    // sleep would run 60 s; the 1000 ms limit must stop it and say so in whole seconds.
    QTest::newRow("killed past its time limit")
        << "/bin/sleep 60" << 1000 << false << "stopped: it ran past its limit of 1 s";
}

void TestAlertChannels::command() {
    QFETCH(QString, command);
    QFETCH(int, limitMs);
    QFETCH(bool, ok);
    QFETCH(QString, words);
    const QString envFile = pDir.filePath(QStringLiteral("env.json"));
    // Removed first, so a file left by an earlier row cannot pass the environment checks.
    QFile::remove(envFile);
    CommandChannel channel({command, limitMs});
    AlertMessage message = Raised();
    // Text a shell would act on stays text.
    message.title = QStringLiteral("Gust $(touch %1) ; `id` \"25\"").arg(pDir.filePath("pwned"));
    const auto [ran, said] = Answer(channel, message);
    QVERIFY2(said.startsWith(words), qPrintable(said));
    QCOMPARE(ran, ok);
    QVERIFY(!QFile::exists(pDir.filePath("pwned")));
    // Only the recording row writes env.json, so the other rows end here.
    if (!QTest::currentDataTag() ||
        QByteArray(QTest::currentDataTag()) != "the alert in the environment")
        return;
    QFile file(envFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject env = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(env.value("VENTARO_ALERT_TITLE").toString(), message.title);
    QCOMPARE(env.value("VENTARO_ALERT_TEXT").toString(), message.text);
    QCOMPARE(env.value("VENTARO_ALERT_STATE").toString(), QStringLiteral("raised"));
    QCOMPARE(env.value("VENTARO_ALERT_RULE").toString(), QStringLiteral("gust-over-25-kn"));
    QCOMPARE(env.value("VENTARO_ALERT_CONDITION").toString(), QStringLiteral("gust-above"));
    // The alert time is expected in UTC ISO form ending in Z, and the value as plain text.
    QCOMPARE(env.value("VENTARO_ALERT_TIME").toString(), QStringLiteral("2026-06-01T14:02:00Z"));
    QCOMPARE(env.value("VENTARO_ALERT_VALUE").toString(), QStringLiteral("27.3"));
    QCOMPARE(env.value("VENTARO_ALERT_UNIT").toString(), QStringLiteral("kn"));
}

void TestAlertChannels::smtp_data() {
    QTest::addColumn<QString>("mode");     // the server's
    QTest::addColumn<QString>("security"); // the channel's
    QTest::addColumn<QString>("password"); // the channel's (the server wants "s3cret")
    QTest::addColumn<bool>("trustCa");     // the channel trusts the test CA
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("words");
    // The server accepts one fixed user and password, which a row passes unchanged when its login
    // should succeed.
    QTest::newRow("plain with a login") << "plain"
                                        << "none"
                                        << "s3cret" << true << true << "sent";
    QTest::newRow("a wrong password is refused in words")
        << "plain"
        << "none"
        << "wrong" << true << false << "did not accept the user or password";
    QTest::newRow("STARTTLS with a login") << "starttls"
                                           << "starttls"
                                           << "s3cret" << true << true << "sent";
    // The channel trusts only the other CA, so the server's certificate fails verification.
    QTest::newRow("STARTTLS with an unknown certificate is refused")
        << "starttls"
        << "starttls"
        << "s3cret" << false << false << "refused";
    // The server speaks plain while the channel demands STARTTLS: the channel must stop before the
    // login, and no mail is stored.
    QTest::newRow("a server without STARTTLS is refused, the password never sent")
        << "plain"
        << "starttls"
        << "s3cret" << true << false << "the server does not offer STARTTLS";
    QTest::newRow("TLS from the first byte with a login") << "tls"
                                                          << "tls"
                                                          << "s3cret" << true << true << "sent";
}

void TestAlertChannels::smtp() {
    QFETCH(QString, mode);
    QFETCH(QString, security);
    QFETCH(QString, password);
    QFETCH(bool, trustCa);
    QFETCH(bool, ok);
    QFETCH(QString, words);
    QTemporaryDir mail;
    QProcess server;
    server.setProgram(QStringLiteral("/usr/bin/python3"));
    // SMTP_SERVER is the path of a Python mail server given at build time. It takes a mode, a
    // folder for received mail, the accepted user and password, and a certificate and key.
    server.setArguments({QStringLiteral(SMTP_SERVER), mode, mail.path(), "sailor", "s3cret",
                         pCerts.certFile, pCerts.keyFile});
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start();
    QVERIFY(server.waitForStarted());
    // Runs on every way out of the test, failed checks included: the server's input is closed, and
    // it is killed if it has not ended within 5 s.
    const auto stopServer = qScopeGuard([&server] {
        server.closeWriteChannel();
        if (!server.waitForFinished(5000))
            server.kill();
    });
    // Waits up to 20 s for the first output line, which carries the port, or for the server to
    // exit.
    QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine() || server.state() != QProcess::Running, 20000);
    const int port = server.readLine().trimmed().toInt();
    // No port line gives 0 here, and the server's error output is shown.
    QVERIFY2(port > 0, server.readAllStandardError().constData());

    SmtpChannel::Settings s;
    s.server = QStringLiteral("localhost");
    s.port = port;
    s.security = security;
    s.user = QStringLiteral("sailor");
    s.password = password;
    s.from = QStringLiteral("ventaro@example.org");
    s.to = QStringList{"coach@example.org", "club@example.org"};
    s.caFile = trustCa ? pCerts.caFile : pCerts.otherCaFile;
    s.timeoutSeconds = 15;
    auto channel = std::make_unique<SmtpChannel>(s);
    AlertMessage message = Raised();
    // A line holding only a dot would end the SMTP DATA section. The stored mail must still hold
    // it, with the text after it, in CRLF form.
    message.text += QStringLiteral("\n.\nA line with only a dot stays in the text.");
    const auto [sent, said] = Answer(*channel, message);
    QVERIFY2(said.contains(words), qPrintable(said));
    QCOMPARE(sent, ok);
    // The password must not appear in the words, even when it was refused.
    QVERIFY(!said.contains(password));
    const QStringList files = QDir(mail.path()).entryList({"*.eml"});
    // A successful send leaves exactly one .eml file; a failed one leaves none.
    QCOMPARE(files.size(), ok ? 1 : 0);
    if (ok) {
        QFile file(QDir(mail.path()).filePath(files.at(0)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray got = file.readAll();
        // The X-Test headers are the test server's record of the login, the recipients in order
        // and whether TLS was on.
        QVERIFY(got.contains("X-Test-Login: sailor"));
        QVERIFY(got.contains("X-Test-Rcpt: coach@example.org,club@example.org"));
        QVERIFY(got.contains("X-Test-TLS: " + QByteArray(mode == "plain" ? "no" : "yes")));
        QVERIFY(got.contains("Subject: Ventaro: Gust over 25 kn"));
        QVERIFY(got.contains("3-s gust 27.3 kn"));
        QVERIFY(got.contains("\r\n.\r\nA line with only a dot"));
    }
}

void TestAlertChannels::desktop() {
    // pNotifications lives for the whole run, so its record is emptied first.
    pNotifications.shown.clear();
    DesktopChannel channel;
    const auto [shown, said] = Answer(channel, Raised());
    QVERIFY2(shown, qPrintable(said));
    QCOMPARE(said, QStringLiteral("shown"));
    QCOMPARE(pNotifications.shown.size(), 1);
    QCOMPARE(pNotifications.shown.at(0).app, QStringLiteral("Ventaro"));
    QCOMPARE(pNotifications.shown.at(0).summary, QStringLiteral("Gust over 25 kn"));
    QCOMPARE(pNotifications.shown.at(0).body, Raised().text);
    // The first alert asks for a new notification, which gets id 41.
    QCOMPARE(pNotifications.shown.at(0).replaces, 0u);
    // The rule's all clear takes the alert's place on the screen.
    AlertMessage clear = Raised();
    clear.state = QStringLiteral("cleared");
    clear.text = QStringLiteral("All clear: Gust over 25 kn ended at 14:20.");
    QVERIFY(Answer(channel, clear).first);
    QCOMPARE(pNotifications.shown.size(), 2);
    // The all clear names 41, the id the server returned for the alert, so it replaces that
    // notification.
    QCOMPARE(pNotifications.shown.at(1).replaces, 41u);
    QCOMPARE(pNotifications.shown.at(1).body, clear.text);
}

void TestAlertChannels::sendTest() {
    LocalHttpServer server;
    AlertsSettings settings;
    settings.ntfyServer = server.BaseUrl();
    settings.ntfyTopic = QStringLiteral("club");
    settings.ntfyToken = QStringLiteral("tk_hidden");
    QObject owner;
    QStringList answers;
    SendTest(Ntfy, settings, &owner, [&](bool, const QString& s) { answers << s; });
    // A real send answers through the event loop, so the count is polled.
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.at(0), QStringLiteral("ntfy: sent."));
    QCOMPARE(server.Requests().at(0).Header("X-Tags"), QByteArray("test_tube"));
    // A channel that is not set up answers at once, in words.
    settings.ntfyTopic.clear();
    SendTest(Ntfy, settings, &owner, [&](bool, const QString& s) { answers << s; });
    QCOMPARE(answers.size(), 2);
    QCOMPARE(answers.at(1), QStringLiteral("ntfy: not sent. No ntfy topic is set."));
    SendTest(Email, settings, &owner, [&](bool, const QString& s) { answers << s; });
    QCOMPARE(answers.at(2), QStringLiteral("E-mail: not sent. No SMTP server is set."));
    // Every address is looked at, the sender's too.
    settings.smtpServer = QStringLiteral("mail.example.org");
    settings.smtpFrom = QStringLiteral("ventaro@example.org");
    // Each recipient is checked on its own, and the refusal quotes the one that fails.
    settings.smtpTo = QStringLiteral("coach@example.org, not-an-address");
    SendTest(Email, settings, &owner, [&](bool, const QString& s) { answers << s; });
    QCOMPARE(answers.at(3),
             QStringLiteral("E-mail: not sent. \"not-an-address\" is not an e-mail address."));
    settings.smtpTo = QStringLiteral("coach@example.org");
    // A sender with a line break followed by a header is refused as an address, so it never
    // reaches the message headers.
    settings.smtpFrom = QStringLiteral("ventaro\r\nBcc: x@example.org");
    SendTest(Email, settings, &owner, [&](bool, const QString& s) { answers << s; });
    QVERIFY(answers.at(4).contains(QStringLiteral("is not an e-mail address")));
}

// A core application without a GUI is enough: it runs the event loops that the signal waits and
// polled checks need.
QTEST_GUILESS_MAIN(TestAlertChannels)
#include "tst_alertchannels.moc"
