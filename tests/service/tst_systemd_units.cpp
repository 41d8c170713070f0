// SPDX-License-Identifier: GPL-3.0-or-later
// The systemd units as `cmake --install` puts them: the user unit where systemd looks for user
// units, the system-wide variant beside its instructions, both naming the installed service and
// both accepted by `systemd-analyze verify` without a single complaint.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSystemdUnits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void units_data();
    void units();

private:
    QTemporaryDir pPrefix;
};

void TestSystemdUnits::initTestCase() {
    QVERIFY(pPrefix.isValid());
    // Only the service's part of the installation: the executable, the units, the notes.
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(VENTARO_CMAKE),
                  {QStringLiteral("--install"), QStringLiteral(VENTARO_BUILD_DIR),
                   QStringLiteral("--prefix"), pPrefix.path(), QStringLiteral("--component"),
                   QStringLiteral("service")});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAll().constData());
}

void TestSystemdUnits::units_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("userUnit");
    QTest::addColumn<QString>("execStartArguments");
    QTest::newRow("user unit") << "lib/systemd/user/ventaro.service" << true << "";
    QTest::newRow("system-wide variant for a dedicated user")
        << "share/doc/ventaro-service/examples/ventaro-system.service" << false
        << " --config /etc/ventaro/ventaroprefs.txt";
}

void TestSystemdUnits::units() {
    QFETCH(QString, unit);
    QFETCH(bool, userUnit);
    QFETCH(QString, execStartArguments);

    const QString path = QDir(pPrefix.path()).filePath(unit);
    const QByteArray text = ReadAll(path);
    QVERIFY2(!text.isEmpty(), qPrintable(path + " is missing"));
    const QString executable = QDir(pPrefix.path()).filePath(QStringLiteral("bin/ventaro-service"));
    QVERIFY(QFileInfo(executable).isExecutable());
    QVERIFY2(text.contains("\nExecStart=" + (executable + execStartArguments).toUtf8() + "\n"),
             text.constData());
    QVERIFY(text.contains("\nRestart=on-failure\n"));
    QVERIFY(text.contains("\nRestartSec=10\n"));
    if (!userUnit) {
        QVERIFY(text.contains("\nUser=ventaro\n"));
        QVERIFY(text.contains("\nSupplementaryGroups=dialout\n"));
    }

    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    QVERIFY2(!analyze.isEmpty(), "systemd-analyze is missing (make deps installs systemd)");
    QTemporaryDir runtime; // a user manager needs a runtime folder of its own
    QVERIFY(runtime.isValid());
    QProcess verify;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("SYSTEMD_LOG_COLOR"), QStringLiteral("0"));
    verify.setProcessEnvironment(env);
    verify.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments;
    if (userUnit)
        arguments << QStringLiteral("--user");
    arguments << QStringLiteral("verify") << path;
    verify.start(analyze, arguments);
    QVERIFY(verify.waitForFinished(60000));
    const QByteArray said = verify.readAll();
    if (verify.exitCode() != 0 && said.contains("Failed to initialize manager"))
        QSKIP(qPrintable("systemd-analyze cannot start a manager here: " + said));
    QVERIFY2(verify.exitStatus() == QProcess::NormalExit && verify.exitCode() == 0,
             said.constData());
    // verify passes a unit with unknown keys or bad values and only warns: any word is a fault.
    QVERIFY2(said.trimmed().isEmpty(), said.constData());
}

QTEST_GUILESS_MAIN(TestSystemdUnits)
#include "tst_systemd_units.moc"
