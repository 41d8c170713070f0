// SPDX-License-Identifier: GPL-3.0-or-later
// Reaching the page from a phone: which of this computer's addresses is offered first, and what
// a browser opening the page without the station's token is shown.
#include "WebRig.h"

#include "web/WebAddresses.h"

namespace {

// Any string will do; the body is checked never to echo it.
constexpr char Token[] = "tok-7c2d41";

// An address on a named interface, by default up, running and not loopback.
web::InterfaceAddress On(const char* interfaceName, const char* address, bool up = true,
                         bool running = true, bool loopback = false) {
    return {QString::fromLatin1(interfaceName), QHostAddress(QString::fromLatin1(address)), up,
            running, loopback};
}

} // namespace

// Registers the list type so QTest columns and QFETCH can carry it.
Q_DECLARE_METATYPE(QList<web::InterfaceAddress>)

class TestWebAccess : public QObject {
    Q_OBJECT

private slots:
    void addressOrder_data() {
        QTest::addColumn<QList<web::InterfaceAddress>>("interfaces");
        QTest::addColumn<QStringList>("ordered");
        QTest::newRow("docker bridge listed first")
            << QList<web::InterfaceAddress>{On("docker0", "172.17.0.1"), On("eth0", "192.168.1.20")}
            << QStringList{"192.168.1.20", "172.17.0.1"};
        // Every kind of virtual interface comes after the LAN address and keeps its given order
        // among the others.
        QTest::newRow("each kind of virtual interface after the LAN")
            << QList<web::InterfaceAddress>{On("br-5e1f", "172.18.0.1"),   On("veth12", "10.9.0.1"),
                                            On("virbr0", "192.168.122.1"), On("tun0", "10.8.0.2"),
                                            On("tap0", "10.7.0.2"),        On("wg0", "10.6.0.2"),
                                            On("wlp2s0", "10.0.0.5")}
            << QStringList{"10.0.0.5", "172.18.0.1", "10.9.0.1", "192.168.122.1",
                           "10.8.0.2", "10.7.0.2",   "10.6.0.2"};
        // Privacy ranks above family: the private IPv6 address comes before the public IPv4 one,
        // giving private IPv4, private IPv6, public IPv4, public IPv6.
        QTest::newRow("IPv4 before IPv6, private before public")
            << QList<web::InterfaceAddress>{On("eth0", "2001:db8::20"), On("eth0", "fd00::20"),
                                            On("eth0", "203.0.113.7"), On("eth0", "192.168.1.20")}
            << QStringList{"192.168.1.20", "fd00::20", "203.0.113.7", "2001:db8::20"};
        // IPv4 link-local comes even after a Docker bridge, while IPv6 link-local is dropped
        // altogether.
        QTest::newRow("link-local last, IPv6 link-local left out")
            << QList<web::InterfaceAddress>{On("eth0", "169.254.10.1"), On("eth0", "fe80::1"),
                                            On("docker0", "172.17.0.1"), On("eth0", "10.1.2.3")}
            << QStringList{"10.1.2.3", "172.17.0.1", "169.254.10.1"};
        // Loopback is dropped, and so is an interface that is down, or up but not running.
        QTest::newRow("loopback, down and not running left out")
            << QList<web::InterfaceAddress>{On("lo", "127.0.0.1", true, true, true),
                                            On("lo", "::1", true, true, true),
                                            On("eth1", "192.168.5.5", false, false),
                                            On("eth2", "192.168.6.6", true, false),
                                            On("eth0", "192.168.1.20")}
            << QStringList{"192.168.1.20"};
        // A repeated address is offered only once.
        QTest::newRow("same address twice")
            << QList<web::InterfaceAddress>{On("eth0", "192.168.1.20"), On("eth0", "192.168.1.20")}
            << QStringList{"192.168.1.20"};
        QTest::newRow("nothing usable") << QList<web::InterfaceAddress>{} << QStringList{};
    }
    // Addresses are compared as strings, so both order and count matter.
    void addressOrder() {
        QFETCH(QList<web::InterfaceAddress>, interfaces);
        QFETCH(QStringList, ordered);
        QStringList got;
        for (const QHostAddress& address : web::OrderedAddresses(interfaces))
            got << address.toString();
        QCOMPARE(got, ordered);
    }

    // With a token set, a browser opening the page without it is asked for the token on a
    // small page (still a 401); the API answers as before.
    void withoutToken_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("page") << Get("/") << QByteArray("text/html");
        QTest::newRow("page by name") << Get("/index.html") << QByteArray("text/html");
        // A wrong token is treated like none: still the token page with 401.
        QTest::newRow("page, wrong token") << Get("/?token=nope") << QByteArray("text/html");
        QTest::newRow("API") << Get("/api/v1/current") << QByteArray("application/json");
        QTest::newRow("metrics") << Get("/metrics") << QByteArray("application/json");
    }
    void withoutToken() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, type);
        WebRig rig;
        SettingsCatalogue::InstallUploadDefaults();
        settings::WebToken.Set(QString::fromLatin1(Token));
        QVERIFY(rig.Start());
        const Answer answer = Send(rig.Port(), request);
        QCOMPARE(answer.status, 401);
        QVERIFY(answer.Header("content-type").startsWith(type));
        // Each refusal carries a Bearer challenge, page and API alike.
        QVERIFY(answer.Header("www-authenticate").startsWith("Bearer"));
        // Neither the page nor the JSON may contain the token.
        QVERIFY(!answer.body.contains(Token));
        if (type == "text/html") {
            // A form that sends the token back to the page as ?token=...
            QVERIFY(answer.body.contains("<form method=\"get\" action=\"/\">"));
            // The field is named token, matching the query parameter the form sends to the page.
            QVERIFY(answer.body.contains("name=\"token\""));
            QVERIFY(answer.body.contains("access token"));
            // The token page carries no station data such as a wind field.
            QVERIFY(!answer.body.contains("\"wind\""));
        } else {
            // API and metrics refusals are JSON objects.
            QVERIFY(answer.body.startsWith("{"));
        }
    }

    // Served to the whole network without a token, the start line says who can read the page.
    void exposureSaid_data() {
        QTest::addColumn<QString>("bind");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("said");
        // An empty bind means every interface and an empty token means none; only that pair makes
        // the warning appear.
        QTest::newRow("every interface, no token") << QString() << QString() << true;
        QTest::newRow("every interface, a token") << QString() << QStringLiteral("t0k") << false;
        QTest::newRow("this computer only") << QStringLiteral("127.0.0.1") << QString() << false;
    }
    void exposureSaid() {
        QFETCH(QString, bind);
        QFETCH(QString, token);
        QFETCH(bool, said);
        WebRig rig;
        settings::WebBind.Set(bind);
        settings::WebToken.Set(token);
        QVERIFY(rig.Start());
        // The address line is said in every case; the warning only when the page is open to
        // everyone.
        QVERIFY(rig.Said(QStringLiteral("The web page is served at")));
        QCOMPARE(rig.Said(QStringLiteral("Anyone on the network can read the page")), said);
        // OpenToEveryone must agree with what the start line says.
        QCOMPARE(web::OpenToEveryone(bind, token), said);
    }
};

QTEST_GUILESS_MAIN(TestWebAccess)
#include "tst_webaccess.moc"
