// SPDX-License-Identifier: GPL-3.0-or-later
// ventaro-service --verify-jobs as a user runs it: on a history file holding sealed job
// records (written by the go/no-go output), then after one byte of a record was changed, and
// with no history file at all.
#include "gonogo/GoNoGoOutput.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"

#include "../gonogo/GoNoGoStation.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Result of one service run; code stays -1 and out empty when the run does not finish in time, so
// every later exit-code comparison fails.
struct Run {
    int code = -1;
    QString out;
};

// Runs the built service with XDG_DATA_HOME pointed at the given folder, so each test gets its own
// history file and none is shared between runs.
Run VerifyJobs(const QString& dataHome) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VENTARO_SERVICE), {QStringLiteral("--verify-jobs")});
    if (!p.waitForFinished(30000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

} // namespace

class TestVerifyJobs : public QObject {
    Q_OBJECT

private slots:
    void chainIntactThenBroken();
};

void TestVerifyJobs::chainIntactThenBroken() {
    QTemporaryDir data;
    const QString history = data.filePath(QStringLiteral("ventaro/history.sqlite"));
    // Before anything is written there is no history file at all, and the service must exit with
    // 66.
    QCOMPARE(VerifyJobs(data.path()).code, 66);

    PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
    SettingsCatalogue::InstallDefaults(data.path());
    settings::WorkProfiles.Set(QStringLiteral("name=Spray;unit=MPH;high=10"));
    {
        QDir().mkpath(data.filePath(QStringLiteral("ventaro")));
        // The station writes to the same history path the service is later asked to check; the
        // enclosing block ends before that check, so the station and its output are gone by then.
        GoNoGoStation station(history);
        station.figures.mean2 = station.figures.mean10 = 3.0;
        station.figures.gust = 4.0;
        GoNoGoOutput output(station);
        output.ApplySettings();
        // Two jobs an hour apart (t = 1718892000, then 1718895600), each stopped 600 s after it
        // starts, give the two sealed records the report counts.
        for (int i = 0; i < 2; ++i) {
            const qint64 t = 1718892000 + i * 3600;
            output.Evaluate(t);
            QVERIFY(output.StartJob({JobRequest::Kind::Start, QStringLiteral("Field %1").arg(i + 1),
                                     QStringLiteral("Op"), QStringLiteral("Spray"),
                                     QStringLiteral("window")},
                                    t, nullptr));
            QVERIFY(output.StopJob(QStringLiteral("window"), t + 600, nullptr));
        }
        output.Stop();
    }
    Run run = VerifyJobs(data.path());
    QCOMPARE(run.code, 0);
    QVERIFY2(run.out.contains(QStringLiteral("2 job records sealed: the chain is intact")),
             qPrintable(run.out));
    QVERIFY(run.out.contains(QStringLiteral("Newest sealed record's SHA-256: ")));

    // One byte of the first record changed by another program.
    QProcess python;
    // Rewrites record 1 outside the program: "Field 1" becomes "Field 7", the same length, so only
    // the content changes and the seal no longer matches it.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3, sys\n"
                                 "db = sqlite3.connect(sys.argv[1])\n"
                                 "c = bytes(db.execute('SELECT content FROM jobs WHERE id = 1')"
                                 ".fetchone()[0]).replace(b'Field 1', b'Field 7')\n"
                                 "db.execute('UPDATE jobs SET content = ? WHERE id = 1', (c,))\n"
                                 "db.commit()\n"),
                  history});
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.exitCode(), 0);
    run = VerifyJobs(data.path());
    // A changed record makes the service exit with 65 and name the record, its seal and the new
    // field name.
    QCOMPARE(run.code, 65);
    QVERIFY2(run.out.contains(QStringLiteral(
                 "record 1, sealed 1 (\"Field 7\"): its content was changed after sealing")),
             qPrintable(run.out));
    QVERIFY(run.out.contains(QStringLiteral("2 job records sealed: 1 record does not check out")));
}

QTEST_GUILESS_MAIN(TestVerifyJobs)
#include "tst_verify_jobs.moc"
