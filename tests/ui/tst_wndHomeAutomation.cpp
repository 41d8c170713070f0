// The "Home Automation…" window as a real widget: settings in and out of the store, and the
// "Test connection" button against a real broker.
#include "tests/mqtt/BrokerRig.h"
#include "tests/prefs/PrefsFixture.h"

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

class TestWndHomeAutomation : public QObject {
    Q_OBJECT
    std::optional<PrefsFixture> fx;
    std::optional<wndHomeAutomation> window;

    template <typename T> T* Child(const char* name) {
        T* child = window->findChild<T*>(QString::fromLatin1(name));
        if (!child)
            qWarning() << "no child" << name;
        return child;
    }

private slots:
    void init() {
        fx.emplace();
        PrefsModule::Init(QStringLiteral("testprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(fx->folders.Documents());
        SettingsCatalogue::InstallMqttDefaults();
        SettingsCatalogue::EnsureStationId();
        window.emplace(nullptr);
        window->testTimeoutMs = 2000;
        window->init();
    }
    void cleanup() {
        window.reset();
        fx.reset();
    }

    void showsTheStoredSettings() {
        QCOMPARE(Child<QCheckBox>("chkMqttEnabled")->isChecked(), false);
        QCOMPARE(Child<QSpinBox>("edtMqttPort")->value(), 1883);
        QCOMPARE(Child<QSpinBox>("edtMqttInterval")->value(), 5);
        QCOMPARE(Child<QCheckBox>("chkMqttDiscovery")->isChecked(), true);
        QCOMPARE(Child<QLineEdit>("edtMqttPassword")->echoMode(), QLineEdit::Password);
        const QString id = PrefsModule::detail::GetText(QStringLiteral("StationID:"));
        QCOMPARE(Child<QLabel>("staStationID")->text(), id);
        QCOMPARE(Child<QLineEdit>("edtMqttBaseTopic")->placeholderText(), "ventaro/" + id);
        QCOMPARE(Child<QLabel>("staMqttState")->text(), QStringLiteral("off"));
    }

    void saveStoresWritesAndAnnounces() {
        QSignalSpy saved(window.operator->(), &wndHomeAutomation::saved);
        Child<QCheckBox>("chkMqttEnabled")->setChecked(true);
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
        QVERIFY(fx->ReadFile().contains("MqttPassword:\thunter2\n"));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFileInfo(fx->PrefsPath()).permissions() & others, QFileDevice::Permissions());
        QCOMPARE(fx->dialogs.messages, QStringList());
    }

    void saveRefusesAnEnabledBrokerWithoutHost() {
        QSignalSpy saved(window.operator->(), &wndHomeAutomation::saved);
        Child<QCheckBox>("chkMqttEnabled")->setChecked(true);
        QVERIFY(!window->pshSave_Action());
        QCOMPARE(saved.size(), 0);
        QCOMPARE(fx->dialogs.messages,
                 QStringList{"Please enter the broker's host name or address."});
        QVERIFY(!QFileInfo::exists(fx->PrefsPath()));
    }

    void testConnectionReportsTheAnswer() {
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

        Child<QLineEdit>("edtMqttPassword")->setText(QStringLiteral("wrong"));
        QTest::mouseClick(Child<QPushButton>("pshTest"), Qt::LeftButton);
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
