// SPDX-License-Identifier: GPL-3.0-or-later
// The manual page of the preferences file, ventaroprefs(5), as the build writes it from its
// template and the settings catalogue: every key of the catalogue is listed and described, with
// the default the program installs; a template that names a key the program does not have is
// refused, and one that leaves a key out still lists it, with its default, and says so.
#include "TempFolders.h"

#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Run {
    int code = -1;
    QByteArray err;
};

Run MakePage(const QString& templatePath, const QString& page) {
    QProcess process;
    process.start(QStringLiteral(VENTARO_PREFS_PAGE), {templatePath, page});
    Run run;
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit)
        run.code = process.exitCode();
    run.err = process.readAllStandardError();
    return run;
}

// The keys each ".B"/".BR" line of an entry names.
QStringList ListedKeys(const QString& page) {
    QStringList keys;
    const QStringList lines = page.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines.at(i) != QLatin1String(".TP"))
            continue;
        QString names = lines.at(i + 1);
        names.remove(QRegularExpression(QStringLiteral("^\\.BR? ")));
        names.remove(QStringLiteral("\", \""));
        keys << names.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return keys;
}

} // namespace

class TestPrefsPage : public QObject {
    Q_OBJECT

private slots:
    void builtPageListsEveryKey() {
        // Every key the program installs, or that a window writes, in the page the package ships.
        PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(QStringLiteral("/home/u/Documents"));
        SettingsCatalogue::InstallMqttDefaults();
        SettingsCatalogue::InstallUploadDefaults();
        SettingsCatalogue::InstallAlertsDefaults();
        SettingsCatalogue::InstallQcDefaults();
        SettingsCatalogue::InstallAviationDefaults();
        SettingsCatalogue::InstallSurveyDefaults();
        SettingsCatalogue::InstallGoNoGoDefaults();
        SettingsCatalogue::InstallMastsDefaults();
        QStringList keys = PrefsModule::Keys();
        for (const settings::Key& key : SettingsCatalogue::KeysWithoutDefault())
            keys << key.Name();
        QVERIFY(keys.size() > 100);

        const QString page = QString::fromUtf8(ReadAll(QStringLiteral(VENTARO_BUILT_PAGE)));
        QVERIFY(page.startsWith(QLatin1String(".\\\"")));
        const QStringList listed = ListedKeys(page);
        for (const QString& key : keys)
            QVERIFY2(listed.count(key) == 1, qPrintable(key));
        QCOMPARE(listed.size(), keys.size());
        // Each one described: none left in a section of its own.
        QVERIFY(!page.contains(QLatin1String(".SS Other keys")));
        QVERIFY(!page.contains(QLatin1String("\n@KEY")));
        // With the program's defaults, the template's words where it gives its own.
        for (const char* entry :
             {".B WebPort:\ninteger, \\fB8470\\fR. ",
              ".B MqttDiscoveryPrefix:\ntext, "
              "\\fBhomeassistant\\fR. ",
              ".B StationName:\ntext, empty. ", ".B AlertRateMinutes:\ninteger, \\fB10\\fR. ",
              ".B StationID:\ntext, made at first start. ",
              ".BR WindowTop: \", \" WindowLeft: \", \" WindowWidth: \", \" "
              "WindowHeight:\ninteger. ",
              ".B AlertNtfyServer:\ntext, \\fBhttps://ntfy.sh\\fR. ",
              ".B QcShortestPeriod:\nnumber, \\fB10\\fR. ",
              ".B QcEnabled:\nBoolean, \\fBTrue\\fR. ", ".B QcFlatSpeed:\nnumber, \\fB0.5\\fR. "})
            QVERIFY2(page.contains(QLatin1String(entry)), entry);
        QVERIFY(page.contains(
            QStringLiteral(".BR WindyInterval: \", \" WindguruInterval: \", \" WuInterval:")));
        QVERIFY(page.contains(QStringLiteral("integer, \\fB300\\fR, \\fB60\\fR, \\fB60\\fR, "
                                             "\\fB60\\fR, \\fB900\\fR, \\fB600\\fR.")));
    }

    void templateProblems_data() {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("a key the program does not have")
            << QByteArray("@KEY NoSuchKey: | text\nNothing.\n") << 1
            << QByteArray("\"NoSuchKey:\" is not a key of the settings catalogue");
        QTest::newRow("a key described twice")
            << QByteArray("@KEY Units: | text\nOne.\n\n@KEY Units: | text\nTwo.\n") << 1
            << QByteArray("\"Units:\" is described twice");
        QTest::newRow("keys left out") << QByteArray("@KEY Units: | text\nThe unit.\n") << 0
                                       << QByteArray("warning: not described in ");
    }

    void templateProblems() {
        QFETCH(QByteArray, entries);
        QFETCH(int, code);
        QFETCH(QByteArray, said);
        TempFolders folders;
        const QString templatePath = folders.Path(QStringLiteral("page.5.in"));
        const QString page = folders.Path(QStringLiteral("page.5"));
        QFile file(templatePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(".TH PAGE 5\n.SH KEYS\n" + entries + "\n@UNDESCRIBED\n.SH END\n");
        file.close();
        const Run run = MakePage(templatePath, page);
        QCOMPARE(run.code, code);
        QVERIFY2(run.err.contains(said), run.err.constData());
        QCOMPARE(QFile::exists(page), code == 0);
        if (code != 0)
            return;
        // What the template left out is listed where it says, with the program's default.
        const QString written = QString::fromUtf8(ReadAll(page));
        QVERIFY(written.contains(QLatin1String(".B Units:\ntext, \\fBMPH\\fR. The unit.\n")));
        const qsizetype other = written.indexOf(QLatin1String(".SS Other keys\n"));
        QVERIFY(other > 0);
        QVERIFY(written.indexOf(QLatin1String(".SH END")) > other);
        QVERIFY(written.contains(QLatin1String(".B MqttPort:\ninteger, \\fB1883\\fR.\n")));
        QVERIFY(written.contains(QLatin1String(".B AutoLogStart:\nBoolean, \\fBFalse\\fR.\n")));
        QVERIFY(run.err.contains("MqttPort:"));
    }
};

QTEST_GUILESS_MAIN(TestPrefsPage)
#include "tst_prefs_page.moc"
