// SPDX-License-Identifier: GPL-3.0-or-later
// View > Go / no-go… as a real widget on the offscreen platform, over the go/no-go output and a
// real history file: the profiles' states, a job started and stopped with the buttons, the
// records verified (intact, then after one byte changed) and the newest one saved as PDF.
#include "gonogo/GoNoGoOutput.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "ui/gonogo/wndGoNoGo.h"
#include "wind/WindUnits.h"

#include "../gonogo/GoNoGoStation.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

namespace {

// The 120 seconds of wind fed below start here, and the job is stopped 1800 s (30 min) after it.
constexpr qint64 kStart = 1718892000; // 2024-06-20 14:00 UTC

// A station whose job requests reach the go/no-go output, as the real station's do.
class Station : public GoNoGoStation {
public:
    using GoNoGoStation::GoNoGoStation;
    // Null until the test points it at the output built over this station; RequestJob dereferences
    // it, so it must be set before any job button is clicked.
    GoNoGoOutput* output = nullptr;
    // The clock handed to the output for each job request; the test moves it forward before Stop
    // so that the job spans a known time.
    qint64 now = kStart;
    // Start requests go to StartJob with the whole request; every other kind goes to StopJob with
    // only the operator.
    bool RequestJob(const JobRequest& request, QString* words) override {
        return request.kind == JobRequest::Kind::Start ? output->StartJob(request, now, words)
                                                       : output->StopJob(request.who, now, words);
    }
};

} // namespace

class TestWndGoNoGo : public QObject {
    Q_OBJECT

private slots:
    void showsStatesRecordsAJobAndChecksIt();
};

void TestWndGoNoGo::showsStatesRecordsAJobAndChecksIt() {
    QTemporaryDir dir;
    // The store and its defaults are set up before the profiles are written, so that the write
    // lands in an initialised store.
    PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
    SettingsCatalogue::InstallDefaults(dir.path());
    // Spray judges in mph with a 10 mph limit; Crane judges in m/s with 16.5 m/s and caution at 30
    // % of it.
    settings::WorkProfiles.Set(QStringLiteral("name=Spray;unit=MPH;low=3;high=10;clear=30\n"
                                              "name=Crane;unit=M/S;high=16.5;caution=30"));
    Station station(dir.filePath(QStringLiteral("history.sqlite")));
    station.figures.mean2 = station.figures.mean10 = wind::ToMps(7, wind::Mph());
    // 11.2 mph is about 5.0 m/s: above Spray's 10 mph, and above 30 % of 16.5 = 4.95 m/s for
    // Crane.
    station.figures.gust = wind::ToMps(11.2, wind::Mph());
    station.figures.direction = 250;
    GoNoGoOutput output(station);
    // Linked only after the output exists, because the output is built over the station.
    station.output = &output;
    // Reads the profiles written above into the output.
    output.ApplySettings();
    // Two minutes of speeds swinging 3.1 ± 0.3 m/s from 250°, one per second, give the trend its
    // history.
    for (qint64 t = kStart; t < kStart + 120; ++t) {
        WindSecond s;
        s.t = t;
        s.Add(3.1 + 0.3 * std::sin(t / 20.0), 250);
        output.TakeSecond(s);
    }

    wndGoNoGo window(station);
    window.show();
    // Looks the label up by object name on each call, so it reads the text as it stands after each
    // click.
    const auto label = [&](const char* name) {
        return window.findChild<QLabel*>(QString::fromLatin1(name))->text();
    };
    QVERIFY(label("staProfile0").contains(QStringLiteral("Spray")));
    QVERIFY(label("staProfile0").contains(QStringLiteral(">STOP<")));
    QVERIFY(label("staProfile0").contains(QStringLiteral("gust 11.2 mph above 10 mph at 14:00")));
    QVERIFY(label("staProfile1")
                .contains(QStringLiteral(">CAUTION<"))); // a 5.0 m/s gust: 30 % of 16.5 m/s
    QVERIFY(label("staTrend").startsWith(QStringLiteral("Trend over 30 min: ")));
    auto* profile = window.findChild<QComboBox*>(QStringLiteral("popProfile"));
    QCOMPARE(profile->count(), 2);
    auto* start = window.findChild<QPushButton*>(QStringLiteral("pshStartJob"));
    auto* stop = window.findChild<QPushButton*>(QStringLiteral("pshStopJob"));
    QVERIFY(start->isEnabled() && !stop->isEnabled());

    // A job without an operator is refused, in words; with one it is recorded.
    window.findChild<QLineEdit*>(QStringLiteral("edtJobName"))
        ->setText(QStringLiteral("Mast lift"));
    QTest::mouseClick(start, Qt::LeftButton);
    // The first click has a name but no operator, so the job is refused and nothing is recorded.
    QCOMPARE(label("staJob"), QStringLiteral("A job needs a name and an operator."));
    window.findChild<QLineEdit*>(QStringLiteral("edtOperator"))->setText(QStringLiteral("C. Crew"));
    profile->setCurrentText(QStringLiteral("Crane"));
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(station.announced.job.running);
    // The job label is checked only after an explicit refresh of the window.
    window.Refresh();
    QVERIFY2(label("staJob").startsWith(
                 QStringLiteral("Recording \"Mast lift\" by C. Crew under Crane")),
             qPrintable(label("staJob")));
    QVERIFY(!start->isEnabled() && stop->isEnabled());
    // The folder is made first, so the screenshot has somewhere to be saved.
    QDir().mkpath(QStringLiteral(VENTARO_BUILD_DIR "/artifacts"));
    window.grab().save(QStringLiteral(VENTARO_BUILD_DIR "/artifacts/gonogo-window.png"));
    station.now = kStart + 1800;
    QTest::mouseClick(stop, Qt::LeftButton);
    QVERIFY(!station.announced.job.running);

    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("pshVerify")), Qt::LeftButton);
    QVERIFY2(label("staRecords")
                 .startsWith(QStringLiteral("1 job record sealed: the chain is intact\n"
                                            "Newest record's SHA-256: ")),
             qPrintable(label("staRecords")));
    QString words;
    const QString pdf = dir.filePath(QStringLiteral("newest.pdf"));
    // Index 0 is the newest record; on failure `words` holds the reason, which the check prints.
    QVERIFY2(window.Export(0, pdf, &words), qPrintable(words));
    QProcess text;
    // The "-" output argument makes pdftotext write the text to standard output, read below.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString said = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(said.contains(QStringLiteral("Mast lift")) && said.contains(QStringLiteral("C. Crew")),
             qPrintable(said));

    // One byte changed: the button says which record.
    QProcess python;
    // Changes the operator's name inside the stored job content directly in the history file,
    // without resealing, so that the next verification finds the change.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3, sys\ndb = sqlite3.connect(sys.argv[1])\n"
                                 "c = bytes(db.execute('SELECT content FROM jobs').fetchone()[0])"
                                 ".replace(b'C. Crew', b'D. Crew')\n"
                                 "db.execute('UPDATE jobs SET content = ?', (c,))\ndb.commit()\n"),
                  station.HistoryPath()});
    QVERIFY(python.waitForFinished(30000));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("pshVerify")), Qt::LeftButton);
    QVERIFY2(label("staRecords")
                 .contains(QStringLiteral(
                     "record 1, sealed 1 (\"Mast lift\"): its content was changed after sealing")),
             qPrintable(label("staRecords")));
}

int main(int argc, char** argv) {
    // TZ is set and tzset is called before anything formats a time, so that kStart shows as 14:00
    // in the profile's text.
    qputenv("TZ", "UTC");
    tzset();
    QApplication app(argc, argv);
    // A hand-written main instead of QTEST_MAIN, so that the time zone is fixed before the
    // application starts.
    TestWndGoNoGo test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_wndgonogo.moc"
