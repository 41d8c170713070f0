// SPDX-License-Identifier: GPL-3.0-or-later
// The job record through the go/no-go output, into a real history file: its figures and state
// changes, the PDF read back by pdftotext, the CSV, the hash chain recomputed by Python's
// hashlib, and the chain's check after one byte is changed, a record removed or a hash forged.
#include "GoNoGoStation.h"
#include "gonogo/GoNoGoOutput.h"
#include "gonogo/JobChain.h"
#include "gonogo/JobRecord.h"
#include "history/HistoryRows.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"
#include "wind/WindUnits.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

namespace {

constexpr qint64 kStart = 1718892000; // 2024-06-20 14:00:00 UTC

double Mph(double v) {
    return wind::ToMps(v, wind::Mph());
}

// Runs Python with `script` and the arguments; its standard output, or "FAILED: ...".
QString Python(const QString& script, const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("FAILED: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The independent reader of the file and the CSV (Python's sqlite3, hashlib and csv).
QString Check(const QString& what, const QString& path) {
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral(JOBS_CHECK_SCRIPT), what, path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("FAILED: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

class TestJobRecord : public QObject {
    Q_OBJECT

private slots:
    void init();
    void recordOfAJob();
    void chainShowsWhatChanged_data();
    void chainShowsWhatChanged();
    void jobLeftOpenIsSealedAtTheNextStart();
    void refusals();
    void trendsResumeFromTheHistory();

private:
    QString HistoryPath() const { return pDir->filePath(QStringLiteral("history.sqlite")); }
    // Seconds from `from` to `to` (exclusive) with the figures set, through the output.
    void Run(GoNoGoOutput& output, GoNoGoStation& station, qint64 from, qint64 to) {
        for (qint64 t = from; t < to; ++t) {
            WindSecond s;
            s.t = t;
            s.Add(station.figures.mean2.value_or(0), 0);
            if (t % 600 == 17)
                s.qc.speed = wind::QcFlag::Suspect;
            output.TakeSecond(s);
        }
    }
    static void Wind(GoNoGoStation& station, double meanMph, double gustMph, double from) {
        station.figures.mean2 = station.figures.mean10 = Mph(meanMph);
        station.figures.gust = Mph(gustMph);
        station.figures.direction = from;
    }
    // Seals `count` short jobs into the history file.
    bool SealJobs(int count);

    std::optional<QTemporaryDir> pDir;
};

void TestJobRecord::init() {
    pDir.emplace();
    PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
    SettingsCatalogue::InstallDefaults(pDir->path());
    SettingsCatalogue::InstallMqttDefaults();
    settings::StationName.Set(QStringLiteral("Home farm"));
    settings::StationLatitude.Set(QStringLiteral("51.4779"));
    settings::StationLongitude.Set(QStringLiteral("-0.0015"));
    settings::StationHeight.Set(QStringLiteral("10"));
    settings::WorkProfiles.Set(
        QStringLiteral("name=Spray;unit=MPH;low=3;high=10;nottoward=90-150;clear=10\n"
                       "name=Lift;unit=M/S;high=16.5;height=60;caution=60"));
}

void TestJobRecord::recordOfAJob() {
    GoNoGoStation station(HistoryPath());
    GoNoGoOutput output(station);
    output.ApplySettings();
    QCOMPARE(output.Judges().size(), 2);
    Wind(station, 6, 8, 0);
    Run(output, station, kStart, kStart + 60);
    QCOMPARE(station.announced.profiles.size(), 2);
    QCOMPARE(station.announced.profiles[0].level, QStringLiteral("GO"));

    QString words;
    JobRequest start{JobRequest::Kind::Start, QStringLiteral("North field, barley"),
                     QStringLiteral("A. Farmer"), QStringLiteral("spray"),
                     QStringLiteral("window")};
    QVERIFY2(output.StartJob(start, kStart + 60, &words), qPrintable(words));
    QVERIFY(station.announced.job.running);
    QCOMPARE(station.announced.job.profile, QStringLiteral("Spray"));
    // 14:21 a gust over the limit; inside again from 14:22; GO at 14:32.
    Run(output, station, kStart + 61, kStart + 21 * 60);
    Wind(station, 7, 11.2, 0);
    Run(output, station, kStart + 21 * 60, kStart + 22 * 60);
    Wind(station, 6, 8, 0);
    Run(output, station, kStart + 22 * 60, kStart + 40 * 60);
    QVERIFY(output.StopJob(QStringLiteral("window"), kStart + 40 * 60, &words));
    QVERIFY(!station.announced.job.running);

    QList<HistoryStore::JobRow> rows;
    QString error;
    QVERIFY2(gonogo::ReadJobs(HistoryPath(), &rows, &error), qPrintable(error));
    QCOMPARE(rows.size(), 1);
    const HistoryStore::JobRow& row = rows.first();
    QCOMPARE(row.seq, std::optional<qint64>(1));
    QVERIFY(row.prevHash.isEmpty());
    const auto record = gonogo::JobRecord::FromContent(row.content);
    QVERIFY(record);
    QCOMPARE(record->operatorName, QStringLiteral("A. Farmer"));
    QCOMPARE(record->station, QStringLiteral("Home farm"));
    QCOMPARE(record->started, kStart + 60);
    QCOMPARE(record->ended, std::optional<qint64>(kStart + 40 * 60));
    // The figures at the start, at 15 and 30 minutes and at the end.
    QStringList kinds;
    for (const gonogo::JobFigures& f : record->figures)
        kinds << f.kind;
    QCOMPARE(kinds, (QStringList{"start", "15 min", "15 min", "end"}));
    QCOMPARE(record->figures[1].t, kStart + 60 + 15 * 60);
    QStringList events;
    for (const gonogo::JobEvent& e : record->events)
        events << e.level + QStringLiteral(": ") + e.reason;
    QCOMPARE(events,
             (QStringList{
                 "GO: at the start: 2-min mean 6.0 mph, gust 8.0 mph: inside the limits at 14:00",
                 "STOP: gust 11.2 mph above 10 mph at 14:21",
                 "GO: inside the limits for 10 min at 14:32 (2-min mean 6.0 mph, gust 8.0 mph: "
                 "inside the limits)"}));
    QCOMPARE(record->seconds, qint64(39 * 60 - 1)); // from the second after the start
    QCOMPARE(record->suspectSeconds, qint64(3));    // one second in every ten minutes
    QCOMPARE(record->latitude, std::optional<double>(51.4779));
    QCOMPARE(record->anemometerHeight, 10.0);

    // The chain, recomputed by Python's hashlib from the file.
    QCOMPARE(Check(QStringLiteral("chain"), HistoryPath()), QStringLiteral("%1:ok").arg(row.id));
    const gonogo::ChainReport report = gonogo::VerifyJobs(rows);
    QVERIFY(report.Ok());
    QCOMPARE(report.Summary(), QStringLiteral("1 job record sealed: the chain is intact"));

    // The PDF, read back by pdftotext: one page with the facts, the figures and the changes.
    const QString pdfPath = pDir->filePath(QStringLiteral("job.pdf"));
    QFile pdf(pdfPath);
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write(gonogo::JobPdf(*record, row.prevHash, row.hash));
    pdf.close();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdfPath});
    QVERIFY(info.waitForFinished(30000));
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput())
                .contains(QRegularExpression("Pages:\\s+1\\n")));
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    QCOMPARE(text.exitCode(), 0);
    const QString said = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString& expected :
         {QStringLiteral("Wind record of a job: North field, barley"), QStringLiteral("A. Farmer"),
          QStringLiteral("Home farm"), QStringLiteral("51.47790, -0.00150"),
          QStringLiteral("name=Spray;mean=2;unit=MPH;low=3;high=10;gust=0;nottoward=90-150"),
          QStringLiteral("2024-06-20T14:01:00Z"), QStringLiteral("2024-06-20T14:40:00Z"),
          QStringLiteral("STOP: gust 11.2 mph above 10 mph at 14:21"),
          QStringLiteral("(first record)"), row.hash, QStringLiteral("Suspect seconds"),
          QStringLiteral("3 (0.1 %)")})
        QVERIFY2(said.contains(expected), qPrintable(expected + QStringLiteral("\n") + said));
    // A figures line: start at 6.0 mph mean, 8.0 gust, from 0°.
    QVERIFY2(said.contains(
                 QRegularExpression("14:01:00Z\\s+start\\s+6\\.0\\s+6\\.0\\s+8\\.0\\s+0°, GO")),
             qPrintable(said));

    // The CSV, read by Python's csv module.
    const QString csvPath = pDir->filePath(QStringLiteral("job.csv"));
    QFile csv(csvPath);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write(gonogo::JobCsv(*record, row.prevHash, row.hash));
    csv.close();
    const QString parsed = Check(QStringLiteral("csv"), csvPath);
    QCOMPARE(parsed,
             QStringLiteral("North field, barley | %1 | 7 | gust 11.2 mph above 10 mph at 14:21")
                 .arg(row.hash.left(12)));
}

bool TestJobRecord::SealJobs(int count) {
    GoNoGoStation station(HistoryPath());
    GoNoGoOutput output(station);
    output.ApplySettings();
    Wind(station, 6, 8, 0);
    for (int i = 0; i < count; ++i) {
        const qint64 t = kStart + i * 3600;
        Run(output, station, t, t + 5);
        JobRequest start{JobRequest::Kind::Start, QStringLiteral("Job %1").arg(i + 1),
                         QStringLiteral("B. Operator"), QStringLiteral("Spray"),
                         QStringLiteral("web API")};
        if (!output.StartJob(start, t + 5, nullptr))
            return false;
        Run(output, station, t + 5, t + 600);
        if (!output.StopJob(QStringLiteral("web API"), t + 600, nullptr))
            return false;
    }
    return true;
}

void TestJobRecord::chainShowsWhatChanged_data() {
    QTest::addColumn<QString>("tamper");       // Python on the file (sys.argv[1])
    QTest::addColumn<QStringList>("verdicts"); // per record left, by id: ok or what is wrong
    QTest::addColumn<QString>("python");       // hashlib's verdicts after the change
    const QString open = QStringLiteral("import sqlite3, sys\ndb = sqlite3.connect(sys.argv[1])\n");
    QTest::newRow("one byte of the second record changed")
        << open + QStringLiteral("c = bytearray(db.execute('SELECT content FROM jobs WHERE id = "
                                 "2').fetchone()[0])\n"
                                 "i = c.index(b'B. Operator')\nc[i] = ord('R')\n"
                                 "db.execute('UPDATE jobs SET content = ? WHERE id = 2', "
                                 "(bytes(c),))\ndb.commit()\n")
        << QStringList{"ok", "its content was changed after sealing", "ok"}
        << QStringLiteral("1:ok 2:bad 3:ok");
    QTest::newRow("the second record removed")
        << open + QStringLiteral("db.execute('DELETE FROM jobs WHERE id = 2')\ndb.commit()\n")
        << QStringList{"ok",
                       "the record sealed before it (2) is missing; it does not follow the record "
                       "sealed before it (that one was changed or removed)"}
        << QStringLiteral("1:ok 3:ok");
    QTest::newRow("the second record changed and its hash made again")
        << open + QStringLiteral(
                      "import hashlib\n"
                      "c, p = db.execute('SELECT content, prev_hash FROM jobs WHERE id = "
                      "2').fetchone()\n"
                      "c = bytes(c).replace(b'B. Operator', b'C. Operator')\n"
                      "h = hashlib.sha256(p.encode() + b'\\n' + c).hexdigest()\n"
                      "db.execute('UPDATE jobs SET content = ?, hash = ? WHERE id = 2', (c, h))\n"
                      "db.commit()\n")
        << QStringList{"ok", "ok",
                       "it does not follow the record sealed before it (that one was changed or "
                       "removed)"}
        << QStringLiteral("1:ok 2:ok 3:ok");
}

void TestJobRecord::chainShowsWhatChanged() {
    QFETCH(QString, tamper);
    QFETCH(QStringList, verdicts);
    QFETCH(QString, python);
    QVERIFY(SealJobs(3));
    QList<HistoryStore::JobRow> rows;
    QVERIFY(gonogo::ReadJobs(HistoryPath(), &rows, nullptr));
    QVERIFY(gonogo::VerifyJobs(rows).Ok());
    QCOMPARE(Python(tamper, {HistoryPath()}), QString());
    QVERIFY(gonogo::ReadJobs(HistoryPath(), &rows, nullptr));
    const gonogo::ChainReport report = gonogo::VerifyJobs(rows);
    QStringList said;
    for (const gonogo::JobCheck& c : report.checks)
        said << (c.ok ? QStringLiteral("ok") : c.words);
    QCOMPARE(said, verdicts);
    QVERIFY(!report.Ok());
    QCOMPARE(report.broken, 1);
    QVERIFY(report.Lines().last().endsWith(QStringLiteral("1 record does not check out")));
    QCOMPARE(Check(QStringLiteral("chain"), HistoryPath()), python);
}

void TestJobRecord::jobLeftOpenIsSealedAtTheNextStart() {
    {
        GoNoGoStation station(HistoryPath());
        auto output = std::make_unique<GoNoGoOutput>(station);
        output->ApplySettings();
        Wind(station, 6, 8, 0);
        Run(*output, station, kStart, kStart + 5);
        QVERIFY(output->StartJob({JobRequest::Kind::Start, QStringLiteral("Tent"),
                                  QStringLiteral("C. Crew"), QStringLiteral("Lift"),
                                  QStringLiteral("tray")},
                                 kStart + 5, nullptr));
        Run(*output, station, kStart + 5, kStart + 16 * 60);
        // The program dies: no orderly stop.
    }
    QList<HistoryStore::JobRow> rows;
    QVERIFY(gonogo::ReadJobs(HistoryPath(), &rows, nullptr));
    QCOMPARE(rows.size(), 1);
    QVERIFY(!rows.first().seq);
    QCOMPARE(gonogo::VerifyJobs(rows).Summary(),
             QStringLiteral("0 job records sealed, 1 open: the chain is intact"));
    // A second program that only reads the history (another on the same profile records it)
    // leaves the job alone, and starts none.
    {
        GoNoGoStation reader(HistoryPath());
        reader.historyState = QStringLiteral("read-only");
        GoNoGoOutput second(reader);
        second.ApplySettings();
        Run(second, reader, kStart + 3600, kStart + 3601);
        QString words;
        QVERIFY(
            !second.StartJob({JobRequest::Kind::Start, QStringLiteral("Other"), QStringLiteral("X"),
                              QStringLiteral("Lift"), QStringLiteral("window")},
                             kStart + 3601, &words));
        QCOMPARE(words, QStringLiteral("no job record: another Ventaro on this computer records "
                                       "the history: start the job there"));
        QVERIFY(gonogo::ReadJobs(HistoryPath(), &rows, nullptr));
        QCOMPARE(rows.size(), 1);
        QVERIFY(!rows.first().seq);
    }

    GoNoGoStation station(HistoryPath());
    GoNoGoOutput output(station);
    output.ApplySettings();
    QSignalSpy said(&output, &StationOutput::messageForUser);
    Run(output, station, kStart + 3600, kStart + 3601);
    QVERIFY(gonogo::ReadJobs(HistoryPath(), &rows, nullptr));
    QCOMPARE(rows.first().seq, std::optional<qint64>(1));
    const auto record = gonogo::JobRecord::FromContent(rows.first().content);
    QCOMPARE(record->ended, std::optional<qint64>(kStart + 5 + 15 * 60)); // its last figures
    QCOMPARE(record->endedBy, QStringLiteral("not stopped: the program ended during the job"));
    bool told = false;
    for (const QList<QVariant>& m : said)
        told |= m.first().value<StationMessage>().text.contains(
            QStringLiteral("\"Tent\" was still open"));
    QVERIFY(told);
    // An orderly stop seals the running job.
    QVERIFY(
        output.StartJob({JobRequest::Kind::Start, QStringLiteral("Tent 2"),
                         QStringLiteral("C. Crew"), QStringLiteral("Lift"), QStringLiteral("tray")},
                        kStart + 3601, nullptr));
    output.Stop();
    QVERIFY(gonogo::ReadJobs(HistoryPath(), &rows, nullptr));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.last().seq, std::optional<qint64>(2));
    QVERIFY(gonogo::VerifyJobs(rows).Ok());
}

void TestJobRecord::refusals() {
    GoNoGoStation station{QString()};
    GoNoGoOutput output(station);
    output.ApplySettings();
    QString words;
    const JobRequest start{JobRequest::Kind::Start, QStringLiteral("Job"), QStringLiteral("Op"),
                           QStringLiteral("Spray"), QStringLiteral("web API")};
    QVERIFY(!output.StartJob(start, kStart, &words));
    QCOMPARE(words, QStringLiteral("no job record: the history is off, and job records are kept "
                                   "in its file"));
    station.SetHistoryPath(HistoryPath());
    JobRequest nameless = start;
    nameless.operatorName = QStringLiteral("  ");
    QVERIFY(!output.StartJob(nameless, kStart, &words));
    QCOMPARE(words, QStringLiteral("a job needs a name and an operator"));
    JobRequest unknown = start;
    unknown.profile = QStringLiteral("Crane");
    QVERIFY(!output.StartJob(unknown, kStart, &words));
    QCOMPARE(words, QStringLiteral("no profile is called \"Crane\""));
    QVERIFY(!output.StopJob(QStringLiteral("web API"), kStart, &words));
    QCOMPARE(words, QStringLiteral("no job is running"));
    QVERIFY(output.StartJob(start, kStart, &words));
    QVERIFY(!output.StartJob(start, kStart, &words));
    QCOMPARE(words, QStringLiteral("job \"Job\" is running: stop it first"));
}

// Seconds the history kept from before a restart feed the trends at once.
void TestJobRecord::trendsResumeFromTheHistory() {
    {
        HistoryStore store;
        QVERIFY(store.Open(HistoryPath(), true, false).Ok());
        HistoryBatch batch;
        for (qint64 t = kStart - 1800; t < kStart; ++t) {
            WindSecond s;
            s.t = t;
            s.Add(4.0 + 2.0 * double(t - kStart + 1800) / 1800.0, 90); // 4 to 6 m/s
            batch.seconds.append(s);
        }
        QVERIFY(store.Write(batch).Ok());
    }
    GoNoGoStation station(HistoryPath());
    GoNoGoOutput output(station);
    output.ApplySettings();
    WindSecond now;
    now.t = kStart;
    now.Add(6.0, 90);
    output.TakeSecond(now);
    const wind::WindTrend trend = station.announced.trend;
    QVERIFY(trend.meanTrend);
    QVERIFY2(std::abs(*trend.meanTrend - 4.0) < 0.1, qPrintable(QString::number(*trend.meanTrend)));
    QVERIFY(station.announced.trendWords.contains(QStringLiteral("rising 8.9 mph/h")));
}

int main(int argc, char** argv) {
    qputenv("TZ", "UTC");
    tzset();
    QCoreApplication app(argc, argv);
    TestJobRecord test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_jobrecord.moc"
