// SPDX-License-Identifier: GPL-3.0-or-later
// The defaults of every setting, as start-up installs them before reading the file.
#include "PrefsFixture.h"

#include "platform/Vendor.h"
#include "prefs/SettingsCatalogue.h"

#include <QtTest>

#include <optional>

using namespace PrefsModule;
using namespace PrefsModule::detail;

// Each test runs the full start-up sequence on a new PrefsFixture and checks the catalogue's
// defaults through the saved file, typed reads and key order.
class TestSettingsCatalogue : public QObject {
    Q_OBJECT
    std::optional<PrefsFixture> pFx;

    // The default log path: WindData.csv in the Documents folder that StartUp passes to
    // InstallDefaults.
    QString LogPath() const { return pFx->folders.Path(QStringLiteral("Documents/WindData.csv")); }

    // Start-up's order: self-test, Init, defaults, file.
    void StartUp() {
        RunUnitTests();
        // Init leaves only the version in the store before the defaults go in. A second StartUp
        // therefore drops values set only in memory, and only saved ones come back from the file.
        Init(QStringLiteral("testprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(pFx->folders.Documents());
        LoadPrefs();
    }

private slots:
    void init() { pFx.emplace(); }
    void cleanup() { pFx.reset(); }

    // The expected text fixes both order and format: defaults in install order, Booleans as
    // True/False, the empty port as key plus tab, URLs taken from Vendor, and the log path encoded
    // as a save encodes it.
    void firstSaveWritesEveryDefault() {
        StartUp();
        QVERIFY(SavePrefs());
        const QString expected = QStringLiteral("PrefFileVer\t1\n"
                                                "LogInterval:\t3\n"
                                                "SerialPortStr:\t\n"
                                                "Units:\tMPH\n"
                                                "PostInternet:\tFalse\n"
                                                "AveMethod:\t0\n"
                                                "AutoLogStart:\tFalse\n"
                                                "AlarmSpeed:\t100\n"
                                                "DirSmoothVal:\t15\n"
                                                "RotorVal:\t2.5\n"
                                                "DirAdjustVal:\t0\n"
                                                "DirInvert\tFalse\n"
                                                "MinVoltCal\t50\n"
                                                "MaxVoltCal\t972\n"
                                                "Sensor1Active:\tTrue\n"
                                                "Sensor2Active:\tTrue\n"
                                                "Sensor3Active:\tTrue\n"
                                                "Sensor4Active:\tTrue\n"
                                                "Sensor5Active:\tTrue\n"
                                                "Sensor1Name:\tSensor1\n"
                                                "Sensor2Name:\tSensor2\n"
                                                "Sensor3Name:\tSensor3\n"
                                                "Sensor4Name:\tSensor4\n"
                                                "Sensor5Name:\tSensor5\n") +
                                 "Url:\t" + Vendor::DefaultPostUrl() + "\n" + "LiveDisplayURL:\t" +
                                 Vendor::DefaultLiveDisplayUrl() + "\n" +
                                 "LiveDisplayInterval:\tOff\n" + "WindDataFilePath:\t" +
                                 EncodeString(LogPath()) + "\n";
        QCOMPARE(QString::fromUtf8(pFx->ReadFile()), expected);
        QCOMPARE(pFx->dialogs.messages, QStringList()); // the self-test passed, nothing missing
        QVERIFY(!QFileInfo::exists(LogPath()));         // the log file is not created here
    }

    // The quality check's thresholds hold their defaults without being in the file, so an
    // older file does not grow; one the user adds is read and kept.
    void qualityDefaultsReadUntilWritten() {
        StartUp();
        QVERIFY(settings::QcEnabled.Boolean());
        QCOMPARE(settings::QcMaxSpeed.Double(), 75.0);
        QCOMPARE(settings::QcShortestPeriod.Double(), 10.0);
        QCOMPARE(settings::QcStep.Double(), 20.0);
        QCOMPARE(settings::QcFlatSpeed.Double(), 0.5);
        QCOMPARE(settings::QcFlatDirection.Double(), 10.0);
        QCOMPARE(settings::QcFlatMinutes.Int32(), 60);
        QCOMPARE(settings::QcFlatDirectionMinMean.Double(), 2.0);
        QCOMPARE(settings::QcGustFactor.Double(), 2.5);
        QCOMPARE(settings::QcGustFactorMinMean.Double(), 5.0);
        // Stored() is false before any Set, which is why the save below writes no Qc line at all.
        QVERIFY(!settings::QcMaxSpeed.Stored());
        QVERIFY(SavePrefs());
        QVERIFY(!pFx->ReadFile().contains("Qc"));
        // Once set from text, the threshold is stored and the next save writes its line.
        settings::QcMaxSpeed.Set(QStringLiteral("60"));
        QVERIFY(SavePrefs());
        QVERIFY(pFx->ReadFile().contains("QcMaxSpeed:\t60\n"));
        QCOMPARE(pFx->dialogs.messages, QStringList());
    }

    void defaultsReadAsTheirKinds() {
        StartUp();
        QCOMPARE(GetDouble(QStringLiteral("LogInterval:")), 3.0);
        QCOMPARE(GetText(QStringLiteral("SerialPortStr:")), QString());
        QCOMPARE(GetText(QStringLiteral("Units:")), QStringLiteral("MPH"));
        QCOMPARE(GetBoolean(QStringLiteral("PostInternet:")), false);
        QCOMPARE(GetInt32(QStringLiteral("AveMethod:")), 0);
        QCOMPARE(GetBoolean(QStringLiteral("AutoLogStart:")), false);
        QCOMPARE(GetInt32(QStringLiteral("AlarmSpeed:")), 100);
        QCOMPARE(GetInt32(QStringLiteral("DirSmoothVal:")), 15);
        QCOMPARE(GetDouble(QStringLiteral("RotorVal:")), 2.5);
        QCOMPARE(GetInt32(QStringLiteral("DirAdjustVal:")), 0);
        QCOMPARE(GetBoolean(QStringLiteral("DirInvert")), false);
        QCOMPARE(GetInt32(QStringLiteral("MinVoltCal")), 50);
        QCOMPARE(GetInt32(QStringLiteral("MaxVoltCal")), 972);
        QCOMPARE(GetBoolean(QStringLiteral("Sensor5Active:")), true);
        QCOMPARE(GetText(QStringLiteral("Sensor5Name:")), QStringLiteral("Sensor5"));
        QCOMPARE(GetText(QStringLiteral("LiveDisplayInterval:")), QStringLiteral("Off"));
        QCOMPARE(GetText(QStringLiteral("WindDataFilePath:")), LogPath());
        // The default log path is absolute, not relative to the working folder.
        QVERIFY(QFileInfo(GetText(QStringLiteral("WindDataFilePath:"))).isAbsolute());
        QCOMPARE(pFx->dialogs.messages, QStringList());
    }

    // The four window keys get no default. The first GetInt32 on one returns 0 and shows exactly
    // one message.
    void windowKeysHaveNoDefault() {
        StartUp();
        for (const char* key : {"WindowTop:", "WindowLeft:", "WindowWidth:", "WindowHeight:"})
            QVERIFY2(!HasPrefsItem(QString::fromLatin1(key)), key);
        QCOMPARE(GetInt32(QStringLiteral("WindowTop:")), 0);
        QCOMPARE(pFx->dialogs.messages, QStringList{"Prefs Item not found!"});
    }

    // The file gives AlarmSpeed: as 25.5, which reads as Int32 25. WindowTop: is not in the
    // catalogue and is appended after every default.
    void fileOverridesOnlyItsKeys() {
        QVERIFY(pFx->WriteFile("Units:\tKPH\nAlarmSpeed:\t25.5\nWindowTop:\t88\n"));
        StartUp();
        QCOMPARE(GetText(QStringLiteral("Units:")), QStringLiteral("KPH"));
        QCOMPARE(GetInt32(QStringLiteral("AlarmSpeed:")), 25); // the fraction is dropped
        QCOMPARE(GetInt32(QStringLiteral("WindowTop:")), 88);
        QCOMPARE(GetText(QStringLiteral("RotorVal:")), QStringLiteral("2.5"));
        QCOMPARE(GetBoolean(QStringLiteral("Sensor1Active:")), true);
        // Overridden keys keep their catalogue place; keys new to the store come last.
        const QStringList keys = Keys();
        // Index 3: after PrefFileVer, LogInterval: and SerialPortStr:, as installed.
        QCOMPARE(keys.indexOf(QStringLiteral("Units:")), 3);
        QCOMPARE(keys.last(), QStringLiteral("WindowTop:"));
        QCOMPARE(pFx->dialogs.messages, QStringList());
    }

    // Text "3" and Int32 3 give the same Int32 and the same text.
    void aveMethodTextAndIntegerReadAlike() {
        StartUp();
        SetPrefsItem(QStringLiteral("AveMethod:"), QStringLiteral("3"));
        const qint32 fromText = GetInt32(QStringLiteral("AveMethod:"));
        SetPrefsItem(QStringLiteral("AveMethod:"), qint32(3));
        QCOMPARE(GetInt32(QStringLiteral("AveMethod:")), fromText);
        QCOMPARE(GetText(QStringLiteral("AveMethod:")), QStringLiteral("3"));
    }

    // The second StartUp re-inits and reloads, so the true values come from the saved file and
    // override the False defaults.
    void savedBooleansReadBackAfterRestart() {
        StartUp();
        SetPrefsItem(QStringLiteral("PostInternet:"), true);
        SetPrefsItem(QStringLiteral("DirInvert"), true);
        QVERIFY(SavePrefs());
        StartUp();
        QCOMPARE(GetBoolean(QStringLiteral("PostInternet:")), true);
        QCOMPARE(GetBoolean(QStringLiteral("DirInvert")), true);
        QCOMPARE(GetBoolean(QStringLiteral("AutoLogStart:")), false);
    }
};

QTEST_GUILESS_MAIN(TestSettingsCatalogue)
#include "tst_SettingsCatalogue.moc"
