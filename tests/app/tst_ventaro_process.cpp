// SPDX-License-Identifier: GPL-3.0-or-later
// The real program in a child process with its own profile and a pseudo-terminal board, asked
// to stop with a signal: it must go through the whole close sequence, as when the user quits.
#include "ChildProfile.h"
#include "InstrumentLines.h"
#include "PtyBoard.h"
#include "UnwritableFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QByteArray Line(int period, int vane) {
    return InstrumentLine(period, vane);
}

// A profile of its own for one run of the program, with the board listed as a port.
struct Profile : ChildProfile {
    // The program started in this profile on the offscreen platform.
    void Start(QProcess& app, const PtyBoard& board) const {
        QProcessEnvironment env = Environment(board.slavePath());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(VENTARO_EXECUTABLE), {});
    }
};

} // namespace

class TestVentaroProcess : public QObject {
    Q_OBJECT

private slots:
    void stopsInOrder_data();
    void stopsInOrder();
    void unwritablePreferencesFolderAtQuit();
};

void TestVentaroProcess::stopsInOrder_data() {
    QTest::addColumn<bool>("knownBoard");
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM while reading and logging") << true << int(SIGTERM);
    QTest::newRow("SIGINT at the first-launch message box") << false << int(SIGINT);
    QTest::newRow("SIGHUP while reading and logging") << true << int(SIGHUP);
}

void TestVentaroProcess::stopsInOrder() {
    QFETCH(bool, knownBoard);
    QFETCH(int, signalNumber);

    const Profile profile;
    QVERIFY(profile.Make());
    const QString& prefsPath = profile.prefsPath;
    const QString& logPath = profile.logPath;

    PtyBoard board;
    QVERIFY(board.isOpen());
    if (knownBoard) {
        QFile prefs(prefsPath);
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write("SerialPortStr:\t" + board.slavePath().toUtf8() +
                    "\nAutoLogStart:\tTrue\nWindowTop:\t10\nWindowLeft:\t10\n");
    }

    QProcess app;
    profile.Start(app, board);
    QVERIFY(app.waitForStarted());

    if (knownBoard) {
        // Connected and logging: the start block is in the log, and readings flow.
        QTRY_VERIFY_WITH_TIMEOUT(ReadAll(logPath).contains("CurrentDateTime,"), 15000);
        board.write(Line(250, 50) + Line(125, 50));
        QVERIFY(board.waitForWritten());
    }
    QTRY_VERIFY_WITH_TIMEOUT(Catches(app.processId(), signalNumber), 15000);
    QCOMPARE(::kill(pid_t(app.processId()), signalNumber), 0);
    QVERIFY(app.waitForFinished(15000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);

    // The preferences were written at the end, with the geometry the window stored.
    const QByteArray prefs = ReadAll(prefsPath);
    QVERIFY2(prefs.contains("WindowWidth:\t585\n"), prefs.constData());
    QVERIFY(prefs.contains("WindowHeight:\t265\n"));
    if (knownBoard) {
        const QByteArray log = ReadAll(logPath);
        QVERIFY2(log.contains("***** Logging Stopped ") && log.endsWith(" *****\n\n"),
                 log.constData());
    }
}

void TestVentaroProcess::unwritablePreferencesFolderAtQuit() {
    // The preferences folder turns read-only while the program runs: quitting still goes
    // through the whole close sequence and exits cleanly, and the old file stays as it was.
    const Profile profile;
    QVERIFY(profile.Make());
    const QString& prefsPath = profile.prefsPath;
    const QString& logPath = profile.logPath;
    PtyBoard board;
    QVERIFY(board.isOpen());
    const QByteArray old = "SerialPortStr:\t" + board.slavePath().toUtf8() +
                           "\nAutoLogStart:\tTrue\nWindowTop:\t10\nWindowLeft:\t10\n";
    {
        QFile prefs(prefsPath);
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        QCOMPARE(prefs.write(old), old.size());
    }

    QProcess app;
    profile.Start(app, board);
    QVERIFY(app.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(logPath).contains("CurrentDateTime,"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(Catches(app.processId(), SIGTERM), 15000);

    {
        UnwritableFolder readOnly(profile.root.filePath(QStringLiteral("config")));
        if (!readOnly.ok) {
            app.kill();
            app.waitForFinished();
            QSKIP("cannot make a folder unwritable here");
        }
        QCOMPARE(::kill(pid_t(app.processId()), SIGTERM), 0);
        QVERIFY(app.waitForFinished(15000));
    }
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QCOMPARE(ReadAll(prefsPath), old);
    QCOMPARE(
        QDir(profile.root.filePath(QStringLiteral("config"))).entryList(QDir::Files | QDir::Hidden),
        QStringList{QStringLiteral("ventaroprefs.txt")});
    // The rest of the close sequence still ran.
    QVERIFY(ReadAll(logPath).contains("***** Logging Stopped "));
}

QTEST_GUILESS_MAIN(TestVentaroProcess)
#include "tst_ventaro_process.moc"
