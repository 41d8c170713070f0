// SPDX-License-Identifier: GPL-3.0-or-later
// The "Alerts…" window as a real widget: rules made and edited, settings saved to the store
// (the rule list escaped as the store escapes), "Send a test" answering in words against a
// local ntfy server; and the tray's menu.
#include "tests/prefs/PrefsFixture.h"

#include "LocalHttpServer.h"
#include "alerts/AlertsSettings.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "station/WindStation.h"
#include "ui/alerts/AlertsTray.h"
#include "ui/alerts/wndAlerts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <optional>

// Every test gets a new store and window: init builds a prefs fixture, installs the catalogue's
// defaults and then loads the window's fields, and cleanup destroys the window before the fixture
// it reads from.
class TestWndAlerts : public QObject {
    Q_OBJECT
    std::optional<PrefsFixture> pFx;
    // Kept in an optional so each test can build a window in place and destroy it in cleanup.
    std::optional<wndAlerts> pWindow;

    // Finds a named child and warns with the name when there is none, so the log names the object
    // a failing check was looking for.
    template <typename T> T* Child(const char* name) {
        T* child = pWindow->findChild<T*>(QString::fromLatin1(name));
        if (!child)
            qWarning() << "no child" << name;
        return child;
    }

private slots:
    void init() {
        pFx.emplace();
        // The defaults for the documents folder and for MQTT are installed before the window reads
        // the store, so any key not stored shows its default.
        PrefsModule::Init(QStringLiteral("testprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(pFx->folders.Documents());
        SettingsCatalogue::InstallMqttDefaults();
        pWindow.emplace(nullptr);
        // init() reads the stored settings into the window's fields; tests that change the store
        // call it again to reload.
        pWindow->init();
    }
    void cleanup() {
        pWindow.reset();
        pFx.reset();
    }

    void aStoreWithoutAlertsShowsTheDefaults() {
        // No rules are stored yet, so every value below comes from defaults: alerts off, no rules,
        // the public ntfy server, SMTP port 587 and a ten-minute rate.
        QVERIFY(!PrefsModule::detail::HasPrefsItem(settings::AlertRules.Name()));
        QCOMPARE(Child<QCheckBox>("chkAlertsEnabled")->isChecked(), false);
        QCOMPARE(Child<QListWidget>("lstRules")->count(), 0);
        QCOMPARE(Child<QLineEdit>("edtNtfyServer")->text(), QStringLiteral("https://ntfy.sh"));
        QCOMPARE(Child<QSpinBox>("edtSmtpPort")->value(), 587);
        QCOMPARE(Child<QSpinBox>("edtRateMinutes")->value(), 10);
        // Both secret fields hide what is typed.
        QCOMPARE(Child<QLineEdit>("edtSmtpPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(Child<QLineEdit>("edtNtfyToken")->echoMode(), QLineEdit::Password);
    }

    void makeEditAndSaveARule() {
        QSignalSpy saved(&*pWindow, &wndAlerts::saved);
        Child<QCheckBox>("chkAlertsEnabled")->setChecked(true);
        QTest::mouseClick(Child<QPushButton>("pshAddRule"), Qt::LeftButton);
        QCOMPARE(Child<QListWidget>("lstRules")->count(), 1);
        auto* condition = Child<QComboBox>("popCondition");
        condition->setCurrentIndex(condition->findData(QStringLiteral("sector-mean")));
        // A semicolon and a tab in the name must survive being written to the file and read back.
        Child<QLineEdit>("edtRuleName")->setText(QStringLiteral("Onshore;\tkiting"));
        // setText does not emit textEdited, so the test emits it itself to make the window take
        // the name up as if typed.
        emit Child<QLineEdit>("edtRuleName")->textEdited(QString());
        Child<QSpinBox>("edtFrom")->setValue(250);
        Child<QSpinBox>("edtTo")->setValue(320);
        Child<QDoubleSpinBox>("edtLow")->setValue(12);
        Child<QDoubleSpinBox>("edtHigh")->setValue(25);
        Child<QSpinBox>("edtHold")->setValue(600);
        // Ntfy is ticked on top of the channels a new rule starts with; the read-back expects
        // Desktop and Ntfy together.
        Child<QCheckBox>("chkRule_ntfy")->setChecked(true);
        // The list shows the name with the rule's condition and values.
        QCOMPARE(Child<QListWidget>("lstRules")->item(0)->text(),
                 QStringLiteral("Onshore;\tkiting — Wind from 250°–320° at 12–25 mph"));
        // A tab and a backslash in the password, which the file must hold as \t and \\.
        Child<QLineEdit>("edtSmtpPassword")->setText(QStringLiteral("pa\tss\\word"));
        // Saving returns true when it succeeds and emits saved exactly once.
        QVERIFY(pWindow->pshSave_Action());
        QCOMPARE(saved.size(), 1);

        // In the file: one line per key, the rule list and the password escaped as the store
        // escapes, so they read back whole.
        QFile file(PrefsModule::FilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The store writes each key, a colon, a tab and the value on one line, with True for a set
        // boolean.
        QVERIFY(bytes.contains("AlertsEnabled:\tTrue"));
        QVERIFY(bytes.contains("AlertSmtpPassword:\tpa\\tss\\\\word"));
        // The file holds secrets, so neither group nor others may read it.
        QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        // Re-initialising and loading from disk makes the checks below read what was saved, not
        // values still held in memory.
        PrefsModule::Init(QStringLiteral("testprefs.txt"), 1);
        PrefsModule::LoadPrefs();
        const AlertsSettings back = AlertsSettings::FromPrefs();
        QCOMPARE(back.rules.size(), 1);
        QCOMPARE(back.rules.at(0).name, QStringLiteral("Onshore;\tkiting"));
        QCOMPARE(back.rules.at(0).condition, alerts::Condition::SectorAndMean);
        QCOMPARE(back.rules.at(0).sectorFrom, 250);
        QCOMPARE(back.rules.at(0).high, 25.0);
        QCOMPARE(back.rules.at(0).holdSeconds, 600);
        // The channels form a bit set, so a rule sending to both compares equal to the two flags
        // ORed together.
        QCOMPARE(back.rules.at(0).channels, unsigned(alerts::Desktop | alerts::Ntfy));
        QCOMPARE(back.smtpPassword, QStringLiteral("pa\tss\\word"));

        // Removing it leaves none.
        pWindow->init();
        QCOMPARE(Child<QListWidget>("lstRules")->count(), 1);
        QTest::mouseClick(Child<QPushButton>("pshRemoveRule"), Qt::LeftButton);
        QCOMPARE(pWindow->Fields().rules.size(), 0);
    }

    // Nothing to edit before a rule exists; each field says its unit and what it means, the
    // unit box names the station's unit, the "On" box sits by the name, the quiet hours show
    // examples, not values, and keeping running in the tray is no longer here.
    void fieldsSayWhatTheyMean() {
        // The editor stays disabled until a rule exists to edit.
        QVERIFY(!Child<QWidget>("ruleEditor")->isEnabled());
        pWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(&*pWindow));
        // When VENTARO_SCREENSHOTS names a folder, pictures of the window are saved there;
        // otherwise none are taken.
        const QString shots = qEnvironmentVariable("VENTARO_SCREENSHOTS");
        if (!shots.isEmpty())
            pWindow->grab().save(shots + QStringLiteral("/alerts-window-empty.png"));
        QVERIFY(Child<QLabel>("lblNoRule")->isVisible());
        QCOMPARE(Child<QLabel>("lblNoRule")->text(), QStringLiteral("Press Add to make a rule."));
        QCOMPARE(Child<QComboBox>("popUnit")->itemText(0),
                 QStringLiteral("the station's unit (mph)"));
        QVERIFY(!pWindow->findChild<QCheckBox*>(QStringLiteral("chkKeepInTray")));
        QVERIFY(Child<QLineEdit>("edtQuietFrom")->placeholderText().startsWith("e.g. "));
        QVERIFY(Child<QLineEdit>("edtQuietFrom")->text().isEmpty());

        QTest::mouseClick(Child<QPushButton>("pshAddRule"), Qt::LeftButton);
        QVERIFY(Child<QWidget>("ruleEditor")->isEnabled());
        QVERIFY(!Child<QLabel>("lblNoRule")->isVisible());
        // A new rule starts as a 2-min mean at or above 20, clearing 2.0 below it, in the
        // station's unit.
        QCOMPARE(Child<QListWidget>("lstRules")->item(0)->text(),
                 QStringLiteral("2-min mean at or above 20 mph"));
        QCOMPARE(Child<QDoubleSpinBox>("edtValue")->suffix(), QStringLiteral(" mph"));
        QCOMPARE(Child<QDoubleSpinBox>("edtHysteresis")->suffix(), QStringLiteral(" mph"));
        QCOMPARE(Child<QLabel>("lblClears")->text(),
                 QStringLiteral("Clears when 2.0 mph below the value."));
        auto* unit = Child<QComboBox>("popUnit");
        // Picking knots relabels the same numbers: 20 mph becomes 20 kn, not a converted value.
        unit->setCurrentIndex(unit->findData(QStringLiteral("Knots")));
        QCOMPARE(Child<QLabel>("lblClears")->text(),
                 QStringLiteral("Clears when 2.0 kn below the value."));
        QCOMPARE(Child<QListWidget>("lstRules")->item(0)->text(),
                 QStringLiteral("2-min mean at or above 20 kn"));
        QCOMPARE(Child<QSpinBox>("edtHold")->suffix(), QStringLiteral(" s"));
        QVERIFY(!Child<QLabel>("lblHoldMeaning")->text().isEmpty());
        // The rule's "On" box shares the name's row.
        const QRect on = Child<QCheckBox>("chkRuleOn")->geometry();
        const QRect name = Child<QLineEdit>("edtRuleName")->geometry();
        // The two vertical ranges overlap, so the box and the name sit on one row.
        QVERIFY(on.top() < name.bottom() && name.top() < on.bottom());
        Child<QCheckBox>("chkRuleOn")->setChecked(false);
        QVERIFY(Child<QListWidget>("lstRules")->item(0)->text().endsWith(" (off)"));
        auto* condition = Child<QComboBox>("popCondition");
        condition->setCurrentIndex(condition->findData(QStringLiteral("silent-board")));
        // For the silent-board condition the value is a time, in seconds.
        QCOMPARE(Child<QDoubleSpinBox>("edtValue")->suffix(), QStringLiteral(" s"));
        Child<QLineEdit>("edtRuleName")->setText(QStringLiteral("Mast quiet"));
        emit Child<QLineEdit>("edtRuleName")->textEdited(QString());
        if (!shots.isEmpty())
            pWindow->grab().save(shots + QStringLiteral("/alerts-window.png"));
        // Saving keeps the tray setting as stored (the View menu sets it).
        settings::KeepInTray.Set(true);
        pWindow->init();
        QVERIFY(pWindow->Fields().keepInTray);
    }

    // The data-quality condition in the window: its own two fields, on only for it, a meaning
    // that names them, percent for the value and the way back, and the file format.
    void dataQualityRule() {
        QTest::mouseClick(Child<QPushButton>("pshAddRule"), Qt::LeftButton);
        // Window and suspect fields stay disabled until data quality is chosen.
        QVERIFY(!Child<QSpinBox>("edtWindow")->isEnabled());
        auto* condition = Child<QComboBox>("popCondition");
        const int index = condition->findData(QStringLiteral("data-quality"));
        QVERIFY(index >= 0);
        QCOMPARE(condition->itemText(index), QStringLiteral("Data quality"));
        condition->setCurrentIndex(index);
        QVERIFY(Child<QSpinBox>("edtWindow")->isEnabled());
        QVERIFY(Child<QDoubleSpinBox>("edtSuspect")->isEnabled());
        Child<QDoubleSpinBox>("edtValue")->setValue(5);
        Child<QSpinBox>("edtWindow")->setValue(15);
        Child<QDoubleSpinBox>("edtSuspect")->setValue(60);
        Child<QDoubleSpinBox>("edtHysteresis")->setValue(1);
        QCOMPARE(Child<QDoubleSpinBox>("edtValue")->suffix(), QStringLiteral(" %"));
        QCOMPARE(Child<QDoubleSpinBox>("edtHysteresis")->suffix(), QStringLiteral(" %"));
        // The meaning repeats the value, the window and the suspect time as entered, so a change
        // to any of them shows here.
        QCOMPARE(Child<QLabel>("lblValueMeaning")->text(),
                 QStringLiteral("Raised when more than 5.0 % of the seconds of the last 15 min "
                                "failed the check of every reading, or the data has been "
                                "suspect for 60 min."));
        QCOMPARE(Child<QListWidget>("lstRules")->item(0)->text(),
                 QStringLiteral("Data quality: over 5 % failed in 15 min or suspect for 60 min"));
        const alerts::AlertRule rule = pWindow->Fields().rules.at(0);
        QCOMPARE(rule.condition, alerts::Condition::DataQuality);
        // The rule's text form carries the two new fields as key=value pairs between semicolons.
        QVERIFY2(rule.ToText().contains(QStringLiteral(";window=15;suspect=60;")),
                 qPrintable(rule.ToText()));
    }

    void sendATestAnswersInWords() {
        // A local HTTP server answers the ntfy request, so the test needs no network and can read
        // the request back.
        LocalHttpServer ntfy;
        Child<QLineEdit>("edtNtfyServer")->setText(ntfy.BaseUrl());
        Child<QLineEdit>("edtNtfyTopic")->setText(QStringLiteral("club"));
        Child<QLineEdit>("edtNtfyToken")->setText(QStringLiteral("tk_secret"));
        QSignalSpy answered(&*pWindow, &wndAlerts::testFinished);
        QTest::mouseClick(Child<QPushButton>("pshTest_ntfy"), Qt::LeftButton);
        // The answer comes when the request finishes; the spy waits up to ten seconds for it.
        QVERIFY(answered.wait(10000));
        QCOMPARE(Child<QLabel>("lblTestResult")->text(), QStringLiteral("ntfy: sent."));
        // The token reaches the server only as a bearer Authorization header.
        QCOMPARE(ntfy.Requests().at(0).Header("Authorization"), QByteArray("Bearer tk_secret"));

        // From here the server answers with HTTP status 500, which the window reports in words.
        ntfy.Fail(LocalHttpServer::Failure::Status500);
        QTest::mouseClick(Child<QPushButton>("pshTest_ntfy"), Qt::LeftButton);
        QVERIFY(answered.wait(10000));
        QCOMPARE(Child<QLabel>("lblTestResult")->text(),
                 QStringLiteral("ntfy: failed: the server answered HTTP 500."));

        // Not set up: said at once; no secret in any label.
        QTest::mouseClick(Child<QPushButton>("pshTest_email"), Qt::LeftButton);
        // No SMTP server is set, so the answer is given at once, without a request.
        QCOMPARE(Child<QLabel>("lblTestResult")->text(),
                 QStringLiteral("E-mail: not sent. No SMTP server is set."));
        // The token typed above must appear in no label, the result label included.
        for (const QLabel* label : pWindow->findChildren<QLabel*>())
            QVERIFY(!label->text().contains(QStringLiteral("tk_secret")));
    }

    void trayMenuShowsResetsAndQuits() {
        WindStation station;
        QWidget main;
        // The tray is built over a station and a plain main window, without the alerts window.
        AlertsTray tray(&station, &main);
        QCOMPARE(tray.ToolTip(), QStringLiteral("Ventaro: no reading yet"));
        QSignalSpy resets(&station, &WindStation::resetRequested);
        tray.ResetAction()->trigger();
        QCOMPARE(resets.size(), 1);
        // The reset request carries, as text, where it came from.
        QCOMPARE(resets.at(0).at(0).toString(), QStringLiteral("the tray menu"));
        tray.ShowAction()->trigger();
        QVERIFY(main.isVisible());
        QSignalSpy quit(&tray, &AlertsTray::quitRequested);
        tray.QuitAction()->trigger();
        QCOMPARE(quit.size(), 1);
        emit station.alarmChanged(true);
        // An alarm adds ", alarm" to the tooltip without changing the rest.
        QCOMPARE(tray.ToolTip(), QStringLiteral("Ventaro: no reading yet, alarm"));
    }
};

QTEST_MAIN(TestWndAlerts)
#include "tst_wndAlerts.moc"
