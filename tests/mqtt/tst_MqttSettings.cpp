// SPDX-License-Identifier: GPL-3.0-or-later
// The MQTT keys of the preferences file: defaults after every older key, the station id made
// once, the file readable by its owner only.
#include "../prefs/PrefsFixture.h"

#include "mqtt/MqttSettings.h"
#include "prefs/SettingsCatalogue.h"

#include <QFileInfo>
#include <QSysInfo>
#include <QtTest>

#include <optional>

#include <sys/stat.h>

using namespace PrefsModule;
using namespace PrefsModule::detail;

class TestMqttSettings : public QObject {
    Q_OBJECT
    std::optional<PrefsFixture> pFx;

    // Start-up's order, with the home automation keys.
    void StartUp() {
        // Defaults are installed before LoadPrefs so that values in the file replace them, and
        // EnsureStationId runs only after the load, so an id already in the file is kept rather
        // than replaced by a new one.
        Init(QStringLiteral("testprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(pFx->folders.Documents());
        SettingsCatalogue::InstallMqttDefaults();
        LoadPrefs();
        SettingsCatalogue::EnsureStationId();
    }

private slots:
    // Each test function gets a newly built PrefsFixture and loses it in cleanup, so no test sees
    // another test's preferences file or dialog messages.
    void init() { pFx.emplace(); }
    void cleanup() { pFx.reset(); }

    // An upgrade must not touch the older keys: the file is first saved with the older defaults
    // only, then a full start-up and a second save must append the MQTT, web and station keys
    // after those bytes, in exactly the order shown.
    void newKeysFollowTheOldOnesUnchanged() {
        // The file as the program wrote it before these keys existed.
        Init(QStringLiteral("testprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(pFx->folders.Documents());
        QVERIFY(SavePrefs());
        const QByteArray before = pFx->ReadFile();

        StartUp();
        QVERIFY(SavePrefs());
        const QByteArray after = pFx->ReadFile();
        // startsWith proves that every older key and value is still there, byte for byte and in
        // the same place.
        QVERIFY(after.startsWith(before));
        // The station id differs from one machine or run to the next, so it is read back and
        // spliced into the expected text instead of being written out.
        const QString stationId = GetText(QStringLiteral("StationID:"));
        QCOMPARE(QString::fromUtf8(after.mid(before.size())),
                 QStringLiteral("MqttEnabled:\tFalse\n"
                                "MqttHost:\t\n"
                                "MqttPort:\t1883\n"
                                "MqttUser:\t\n"
                                "MqttPassword:\t\n"
                                "MqttTLS:\tFalse\n"
                                "MqttCAFile:\t\n"
                                "MqttBaseTopic:\t\n"
                                "MqttInterval:\t5\n"
                                "MqttDiscovery:\tTrue\n"
                                "StationID:\t") +
                     stationId +
                     "\nWebEnabled:\tTrue\n"
                     "WebPort:\t8470\n"
                     "WebBind:\t\n"
                     "WebToken:\t\n"
                     "WebCertFile:\t\n"
                     "WebKeyFile:\t\n"
                     "WebMaxClients:\t64\n"
                     "StationName:\t\n"
                     "MqttDiscoveryPrefix:\thomeassistant\n");
        // No dialog message may be raised while the new keys are being added.
        QCOMPARE(pFx->dialogs.messages, QStringList());
    }

    void stationIdMadeOnceAndKept() {
        StartUp();
        const QString id = GetText(QStringLiteral("StationID:"));
        // A new id is exactly 12 lowercase hex digits; after it is saved and the program starts
        // again, the same id must come back, and the publisher's settings must carry it too.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{12}$")).match(id).hasMatch());
        QVERIFY(SavePrefs());
        StartUp();
        QCOMPARE(GetText(QStringLiteral("StationID:")), id);
        QCOMPARE(MqttSettings::FromPrefs().Publisher().station.stationId, id);
        // A file that holds another id keeps it.
        QVERIFY(pFx->WriteFile("StationID:\tmy-station\n"));
        StartUp();
        QCOMPARE(GetText(QStringLiteral("StationID:")), QStringLiteral("my-station"));
    }

    void stationIdTheSameBeforeAnySave() {
        StartUp();
        const QString first = GetText(QStringLiteral("StationID:"));
        StartUp(); // nothing was saved in between
        // The skip message says the id is random until it is saved when no machine unique id
        // exists, so the two start-ups can only be compared when one is available.
        if (QSysInfo::machineUniqueId().isEmpty())
            QSKIP("no machine id: the id is random until saved");
        QCOMPARE(GetText(QStringLiteral("StationID:")), first);
    }

    void fileIsPrivateEvenWhenItWasNot() {
        QVERIFY(pFx->WriteFile("Units:\tKPH\n"));
        // The file starts out as 0604, readable by others, so the save has to tighten permissions
        // that already exist and not just set them on a new file.
        QVERIFY(QFile::setPermissions(pFx->PrefsPath(), QFileDevice::ReadOwner |
                                                            QFileDevice::WriteOwner |
                                                            QFileDevice::ReadOther));
        StartUp();
        MqttSettings s = MqttSettings::FromPrefs();
        // The password holds a tab, which is the file's key/value separator, and a backslash, so
        // getting it back unchanged after a restart shows that the save escapes both.
        s.password = QStringLiteral("pa\tss\\word");
        s.ToPrefs();
        QVERIFY(SavePrefs());
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(pFx->PrefsPath()).constData(), &info), 0);
        // Masking with 0777 drops the file-type bits from st_mode so that only the permission bits
        // are compared.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        StartUp();
        QCOMPARE(MqttSettings::FromPrefs().password, QStringLiteral("pa\tss\\word"));
    }

    // A port of 0 or 70000, or a port that isn't a number, falls back to 1883, while the interval
    // is brought into range: y becomes 1 and 99999 is capped at 3600.
    void readValuesBroughtIntoRange_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("interval");
        QTest::newRow("defaults") << QByteArray() << 1883 << 5;
        QTest::newRow("chosen") << QByteArray("MqttPort:\t8883\nMqttInterval:\t1\n") << 8883 << 1;
        QTest::newRow("port zero") << QByteArray("MqttPort:\t0\n") << 1883 << 5;
        QTest::newRow("port too high") << QByteArray("MqttPort:\t70000\n") << 1883 << 5;
        QTest::newRow("not numbers") << QByteArray("MqttPort:\tx\nMqttInterval:\ty\n") << 1883 << 1;
        QTest::newRow("interval too long") << QByteArray("MqttInterval:\t99999\n") << 1883 << 3600;
    }
    void readValuesBroughtIntoRange() {
        QFETCH(QByteArray, file);
        QFETCH(int, port);
        QFETCH(int, interval);
        QVERIFY(pFx->WriteFile(file));
        StartUp();
        const MqttSettings s = MqttSettings::FromPrefs();
        QCOMPARE(s.port, port);
        QCOMPARE(s.intervalSeconds, interval);
        // Every row also checks that the fields it doesn't set keep their defaults.
        QCOMPARE(s.enabled, false);
        QCOMPARE(s.discovery, true);
        QCOMPARE(s.discoveryPrefix, QStringLiteral("homeassistant"));
        QCOMPARE(s.stationName, QString());
    }

    void nameAndPrefixReachThePublisher() {
        // The spaces around the station name are trimmed (" Pier mast " becomes "Pier mast"), and
        // the custom prefix replaces homeassistant in the publisher's settings.
        QVERIFY(pFx->WriteFile("StationName:\t Pier mast \nMqttDiscoveryPrefix:\tha\n"));
        StartUp();
        const MqttPublisher::Settings p = MqttSettings::FromPrefs().Publisher();
        QCOMPARE(p.station.name, QStringLiteral("Pier mast"));
        QCOMPARE(p.discoveryPrefix, QStringLiteral("ha"));
    }

    void problemsInWords_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("fine");
        // A host is required and anonymous access is accepted, but a password without a user is
        // refused, as is a base topic that holds # or + or runs to 300 characters.
        QTest::newRow("complete") << "broker.lan"
                                  << "u"
                                  << "p"
                                  << "" << true;
        QTest::newRow("anonymous") << "broker.lan"
                                   << ""
                                   << ""
                                   << "" << true;
        QTest::newRow("no host") << ""
                                 << ""
                                 << ""
                                 << "" << false;
        QTest::newRow("password without user") << "b"
                                               << ""
                                               << "p"
                                               << "" << false;
        QTest::newRow("wildcard base") << "b"
                                       << ""
                                       << ""
                                       << "x/#" << false;
        QTest::newRow("plus in base") << "b"
                                      << ""
                                      << ""
                                      << "x/+/y" << false;
        QTest::newRow("base too long") << "b"
                                       << ""
                                       << "" << QString(300, QLatin1Char('w')) << false;
    }
    void problemsInWords() {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, base);
        QFETCH(bool, fine);
        MqttSettings s;
        s.host = host;
        s.user = user;
        s.password = password;
        s.baseTopic = base;
        // A fixed station id is set so that each row differs only in the fields under test.
        s.stationId = QStringLiteral("abc");
        QCOMPARE(s.Problem().isEmpty(), fine);
    }

    void unusablePrefixRefused_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("fine");
        // An empty prefix is accepted, as the row name says the default is used; a prefix with #
        // or +, or one equal to $SYS, is refused.
        QTest::newRow("default when empty") << "" << true;
        QTest::newRow("own prefix") << "ha/discovery" << true;
        QTest::newRow("wildcard") << "ha/#" << false;
        QTest::newRow("plus") << "+" << false;
        QTest::newRow("system") << "$SYS" << false;
    }
    void unusablePrefixRefused() {
        QFETCH(QString, prefix);
        QFETCH(bool, fine);
        MqttSettings s;
        s.host = QStringLiteral("b");
        s.stationId = QStringLiteral("abc");
        s.discoveryPrefix = prefix;
        QCOMPARE(s.TopicProblem().isEmpty(), fine);
        // A bad prefix has to make the overall Problem non-empty as well, not only TopicProblem.
        QCOMPARE(s.Problem().isEmpty(), fine);
    }
};

QTEST_GUILESS_MAIN(TestMqttSettings)
#include "tst_MqttSettings.moc"
