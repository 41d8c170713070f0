// SPDX-License-Identifier: GPL-3.0-or-later
// The "Home Automation…" window as a real widget: settings in and out of the store, and the
// "Test connection" button against a real broker.
#include "tests/mqtt/BrokerRig.h"
#include "tests/prefs/PrefsFixture.h"

#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "ui/mqtt/wndHomeAutomation.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <optional>

// Each test runs against a fresh preferences fixture and a freshly built window; both sit in
// std::optional so init() can construct them in place and cleanup() can destroy them in a chosen
// order.
class TestWndHomeAutomation : public QObject {
    Q_OBJECT
    std::optional<PrefsFixture> pFx;
    std::optional<wndHomeAutomation> pWindow;

    // Finds a widget anywhere below the window by its object name; when nothing matches it logs
    // the name and returns null, so a renamed widget shows up in the log under the name the test
    // asked for.
    template <typename T> T* Child(const char* name) {
        T* child = pWindow->findChild<T*>(QString::fromLatin1(name));
        if (!child)
            qWarning() << "no child" << name;
        return child;
    }

private slots:
    void init() {
        // The fixture comes first because the preference store, the defaults and the station ID
        // below are all set up inside it.
        pFx.emplace();
        PrefsModule::Init(QStringLiteral("testprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(pFx->folders.Documents());
        SettingsCatalogue::InstallMqttDefaults();
        // The station ID is created before the window exists, so init() can show it and build
        // placeholders from it.
        SettingsCatalogue::EnsureStationId();
        pWindow.emplace(nullptr);
        // The timeout is set before init() runs; 2000 ms is under the five seconds that
        // QTRY_COMPARE waits by default in testConnectionReportsTheAnswer.
        pWindow->testTimeoutMs = 2000;
        pWindow->init();
    }
    void cleanup() {
        // The window goes before the fixture, the reverse of init(), so it is destroyed while the
        // preference store it read from still exists.
        pWindow.reset();
        pFx.reset();
    }

    // Nothing is changed before these checks, so every value here is one the catalogue defaults
    // installed in init().
    void showsTheStoredSettings() {
        QCOMPARE(Child<QCheckBox>("chkMqttEnabled")->isChecked(), false);
        QCOMPARE(Child<QSpinBox>("edtMqttPort")->value(), 1883);
        QCOMPARE(Child<QSpinBox>("edtMqttInterval")->value(), 5);
        QCOMPARE(Child<QCheckBox>("chkMqttDiscovery")->isChecked(), true);
        QCOMPARE(Child<QLineEdit>("edtMqttPassword")->echoMode(), QLineEdit::Password);
        // The generated station ID is read back rather than written out, so the label and the
        // base-topic placeholder are checked without depending on its value.
        const QString id = PrefsModule::detail::GetText(QStringLiteral("StationID:"));
        QCOMPARE(Child<QLabel>("staStationID")->text(), id);
        QCOMPARE(Child<QLineEdit>("edtMqttBaseTopic")->placeholderText(), "ventaro/" + id);
        // With MQTT off by default, the state label reads off.
        QCOMPARE(Child<QLabel>("staMqttState")->text(), QStringLiteral("off"));
    }

    void saveStoresWritesAndAnnounces() {
        QSignalSpy saved(pWindow.operator->(), &wndHomeAutomation::saved);
        Child<QCheckBox>("chkMqttEnabled")->setChecked(true);
        // Spaces are typed around the host on purpose: the stored value must come back trimmed to
        // broker.lan.
        Child<QLineEdit>("edtMqttHost")->setText(QStringLiteral(" broker.lan "));
        Child<QSpinBox>("edtMqttPort")->setValue(8883);
        Child<QLineEdit>("edtMqttUser")->setText(QStringLiteral("station"));
        Child<QLineEdit>("edtMqttPassword")->setText(QStringLiteral("hunter2"));
        Child<QCheckBox>("chkMqttTLS")->setChecked(true);
        QTest::mouseClick(Child<QPushButton>("pshSave"), Qt::LeftButton);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(PrefsModule::detail::GetBoolean(QStringLiteral("MqttEnabled:")), true);
        QCOMPARE(PrefsModule::detail::GetText(QStringLiteral("MqttHost:")),
                 QStringLiteral("broker.lan"));
        QCOMPARE(PrefsModule::detail::GetInt32(QStringLiteral("MqttPort:")), 8883);
        QCOMPARE(PrefsModule::detail::GetBoolean(QStringLiteral("MqttTLS:")), true);
        // The password is checked in the file itself, as key, tab and value on one line, not only
        // through a getter.
        QVERIFY(pFx->ReadFile().contains("MqttPassword:\thunter2\n"));
        // Every group and other read or write bit must be clear after saving, leaving the prefs
        // file, which holds that password, to its owner alone.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFileInfo(pFx->PrefsPath()).permissions() & others, QFileDevice::Permissions());
        // An empty message list shows that the save raised no dialog.
        QCOMPARE(pFx->dialogs.messages, QStringList());
    }

    void saveRefusesAnEnabledBrokerWithoutHost() {
        QSignalSpy saved(pWindow.operator->(), &wndHomeAutomation::saved);
        // Switching publishing on with the host left empty is the only change, so the missing host
        // is the sole reason the save fails.
        Child<QCheckBox>("chkMqttEnabled")->setChecked(true);
        QVERIFY(!pWindow->pshSave_Action());
        QCOMPARE(saved.size(), 0);
        QCOMPARE(pFx->dialogs.messages,
                 QStringList{"Please enter the broker's host name or address."});
        // The prefs file must not exist at all, showing that a refused save writes nothing rather
        // than part of the settings.
        QVERIFY(!QFileInfo::exists(pFx->PrefsPath()));
    }

    // A topic MQTT cannot use is never stored, whether publishing is on or off.
    void saveRefusesUnusableTopics_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("message");
        QTest::newRow("hash in the base topic") << true << "home/#"
                                                << ""
                                                << "The base topic may not hold + or #.";
        // This row has publishing off and still expects the same refusal, so the topic check does
        // not depend on the switch.
        QTest::newRow("plus in the base topic, publishing off")
            << false << "a/+/b"
            << ""
            << "The base topic may not hold + or #.";
        // 201 copies of t make length the only fault; the row does not pin down where the limit
        // lies.
        QTest::newRow("base topic too long") << true << QString(201, QLatin1Char('t')) << ""
                                             << "The base topic is too long.";
        QTest::newRow("system base topic") << true << "$SYS/wind"
                                           << ""
                                           << "The base topic may not start with $.";
        // The base topic is left empty so that only the discovery prefix can be at fault.
        QTest::newRow("hash in the discovery prefix")
            << true << ""
            << "ha/#"
            << "The discovery prefix may not hold + or #.";
    }
    void saveRefusesUnusableTopics() {
        QFETCH(bool, enabled);
        QFETCH(QString, base);
        QFETCH(QString, prefix);
        QFETCH(QString, message);
        QSignalSpy saved(pWindow.operator->(), &wndHomeAutomation::saved);
        Child<QCheckBox>("chkMqttEnabled")->setChecked(enabled);
        // A host is filled in for every row, so the enabled rows cannot fail on a missing host
        // instead of the topic.
        Child<QLineEdit>("edtMqttHost")->setText(QStringLiteral("broker.lan"));
        Child<QLineEdit>("edtMqttBaseTopic")->setText(base);
        Child<QLineEdit>("edtMqttDiscoveryPrefix")->setText(prefix);
        QVERIFY(!pWindow->pshSave_Action());
        QCOMPARE(saved.size(), 0);
        QCOMPARE(pFx->dialogs.messages, QStringList{message});
        QVERIFY(!QFileInfo::exists(pFx->PrefsPath()));
    }

    // MQTT stays off here, so the save succeeds with no host entered.
    void stationNameAndPrefixSaved() {
        QCOMPARE(Child<QLineEdit>("edtStationName")->placeholderText(),
                 "Ventaro " + PrefsModule::detail::GetText(QStringLiteral("StationID:")));
        QCOMPARE(Child<QLineEdit>("edtMqttDiscoveryPrefix")->text(),
                 QStringLiteral("homeassistant"));
        Child<QLineEdit>("edtStationName")->setText(QStringLiteral(" Pier mast "));
        Child<QLineEdit>("edtMqttDiscoveryPrefix")->setText(QStringLiteral("ha"));
        QVERIFY(pWindow->pshSave_Action());
        QVERIFY(pFx->ReadFile().contains("StationName:\tPier mast\n"));
        QVERIFY(pFx->ReadFile().contains("MqttDiscoveryPrefix:\tha\n"));
    }

    // Settings from the file that cannot publish say why as soon as the window opens.
    void showsWhyStoredSettingsDoNotPublish() {
        // The problem label starts hidden because the defaults leave publishing off.
        QLabel* problem = Child<QLabel>("staProblem");
        QVERIFY(problem->isHidden());
        // Settings are written straight to the store and init() is called again on the same
        // window, which must reload them and re-evaluate the label.
        settings::MqttEnabled.Set(true);
        settings::MqttHost.Set(QStringLiteral("broker.lan"));
        settings::MqttBaseTopic.Set(QStringLiteral("wind/#"));
        pWindow->init();
        QVERIFY(!problem->isHidden());
        QCOMPARE(problem->text(),
                 QStringLiteral("Publishing is off: The base topic may not hold + or #."));
        // Removing the # and reloading must hide the label again, so init() also clears an earlier
        // problem.
        settings::MqttBaseTopic.Set(QStringLiteral("wind"));
        pWindow->init();
        QVERIFY(problem->isHidden());
    }

    void testConnectionReportsTheAnswer() {
        // The broker runs from a temporary folder that is removed when the test returns, and
        // accepts only user station with password right.
        QTemporaryDir folder;
        LocalBroker broker(folder.path());
        LocalBroker::Options options;
        options.user = QStringLiteral("station");
        options.password = QStringLiteral("right");
        QVERIFY(broker.Start(options));
        Child<QLineEdit>("edtMqttHost")->setText(QStringLiteral("127.0.0.1"));
        Child<QSpinBox>("edtMqttPort")->setValue(broker.port());
        Child<QLineEdit>("edtMqttUser")->setText(QStringLiteral("station"));
        QLabel* result = Child<QLabel>("staTestResult");

        // The three clicks run in order against the same fields: a wrong password, then the right
        // one, then no broker at all.
        Child<QLineEdit>("edtMqttPassword")->setText(QStringLiteral("wrong"));
        QTest::mouseClick(Child<QPushButton>("pshTest"), Qt::LeftButton);
        // QTRY_COMPARE keeps the event loop running until the asynchronous test writes its answer
        // into the label.
        QTRY_COMPARE(result->text(), QStringLiteral("refused: not authorised"));

        Child<QLineEdit>("edtMqttPassword")->setText(QStringLiteral("right"));
        QTest::mouseClick(Child<QPushButton>("pshTest"), Qt::LeftButton);
        QTRY_COMPARE(result->text(), QStringLiteral("connected"));

        broker.Kill();
        QTest::mouseClick(Child<QPushButton>("pshTest"), Qt::LeftButton);
        QTRY_COMPARE(
            result->text(),
            QStringLiteral("no broker at 127.0.0.1:%1 (connection refused)").arg(broker.port()));
    }
};

QTEST_MAIN(TestWndHomeAutomation)
#include "tst_wndHomeAutomation.moc"
