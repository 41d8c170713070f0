// SPDX-License-Identifier: GPL-3.0-or-later
// The history store with real files and real processes: it survives a restart, a kill while
// writing, an unwritable folder, a full disk (a file-size limit), a damaged file, and a
// second program on the same profile.
#include "UnwritableFolder.h"
#include "history/HistoryQuery.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"

#include <QtTest>

#include <cmath>

#include <csignal>
#include <limits>
#include <sys/resource.h>

namespace {

long long CountSeconds(const QString& path) {
    HistoryStore store;
    if (!store.Open(path, false, false).Ok())
        return -1;
    long long n = 0;
    store.ForEachSecond(0, std::numeric_limits<qint64>::max(), [&](const WindSecond&) { ++n; });
    return n;
}

// `seconds` readings at one a second ending `endAgo` seconds before now.
void Feed(HistoryRecorder& recorder, int seconds, int endAgo, double speed = 5.0) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int s = seconds + endAgo; s > endAgo; --s)
        recorder.Add(now.addSecs(-s), speed, 90);
}

bool AnyContains(const QSignalSpy& spy, const QString& text) {
    for (const QList<QVariant>& args : spy) {
        if (args.at(0).toString().contains(text))
            return true;
    }
    return false;
}

// Flushes and waits until the writer has had the batch.
bool Flush(HistoryRecorder& recorder) {
    QSignalSpy flushed(&recorder, &HistoryRecorder::flushed);
    recorder.FlushNow();
    return flushed.wait(10000);
}

qint64 FloorTo(qint64 t, qint64 step) {
    return t >= 0 ? (t / step) * step : -((-t + step - 1) / step) * step;
}

// Where the minute rows hold other readings than their seconds, or the hour rows other than
// their minutes: one text per such row, empty when the file is consistent.
QStringList Shortfalls(const QString& path) {
    HistoryStore store;
    if (!store.Open(path, false, false).Ok())
        return {QStringLiteral("cannot open")};
    constexpr qint64 end = std::numeric_limits<qint64>::max();
    QMap<qint64, qint64> seconds, minutes, minutesPerHour, hours;
    store.ForEachSecond(0, end, [&](const WindSecond& s) { seconds[FloorTo(s.t, 60)] += s.n; });
    store.ForEachMinuteBucket(0, end, 60, [&](const HistoryStore::MinuteBucket& m) {
        minutes[m.t] = m.readings;
        minutesPerHour[FloorTo(m.t, 3600)] += m.readings;
    });
    store.ForEachMinuteBucket(
        0, end, 3600, [&](const HistoryStore::MinuteBucket& h) { hours[h.t] = h.readings; });
    QStringList found;
    for (auto it = seconds.cbegin(); it != seconds.cend(); ++it) {
        if (minutes.value(it.key(), -1) != it.value())
            found << QStringLiteral("minute %1: row %2, seconds %3")
                         .arg(it.key())
                         .arg(minutes.value(it.key(), -1))
                         .arg(it.value());
    }
    for (auto it = minutesPerHour.cbegin(); it != minutesPerHour.cend(); ++it) {
        if (hours.value(it.key(), -1) != it.value())
            found << QStringLiteral("hour %1: row %2, minutes %3")
                         .arg(it.key())
                         .arg(hours.value(it.key(), -1))
                         .arg(it.value());
    }
    return found;
}

} // namespace

class TstHistoryStore : public QObject {
    Q_OBJECT
private slots:
    void defaultPathIsInTheDataFolder();
    void survivesRestart();
    void secondsAreKeptForTheirSpanMinutesForGood();
    void youngHistoryChartsItsFirstSeconds();
    void damagedFileKeptAside_data();
    void damagedFileKeptAside();
    void unwritableFolderPausesOnceAndResumes();
    void lockTakenWhenRecordingResumes();
    void recordingAgainIsSaidOnceThereIsRoom();
    void fullDiskPausesOnceAndResumes();
    void secondProgramIsReadOnly();
    void killedWhileWritingOpensClean();
    void restartWithinAMinuteKeepsEveryReading_data();
    void restartWithinAMinuteKeepsEveryReading();
    void minuteRowsWithoutSecondsAreMerged();
    void killedWithinAMinuteLosesNoMinute();
    void damagedWhileRecording();

private:
    QTemporaryDir pDir;
    QString Fresh(const QString& name) { return pDir.filePath(name + "/history.sqlite"); }
};

void TstHistoryStore::defaultPathIsInTheDataFolder() {
    qputenv("XDG_DATA_HOME", pDir.filePath("xdg").toLocal8Bit());
    QCOMPARE(HistoryRecorder::DefaultPath(), pDir.filePath("xdg/ventaro/history.sqlite"));
}

void TstHistoryStore::survivesRestart() {
    const QString path = Fresh("restart");
    {
        HistoryRecorder recorder(path);
        QSignalSpy messages(&recorder, &HistoryRecorder::message);
        recorder.Start();
        Feed(recorder, 180, 30, 5.0);
        QVERIFY(Flush(recorder));
        QCOMPARE(messages.count(), 0);
    } // closing hands over the open minute too
    QCOMPARE(CountSeconds(path), 180);

    HistoryRecorder again(path);
    QSignalSpy messages(&again, &HistoryRecorder::message);
    again.Start();
    QVERIFY(!again.ReadOnly());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    HistoryQuery query(path);
    const ChartSeries seconds = query.Series(now - 600, now, 600);
    QVERIFY(!seconds.fromMinutes);
    QCOMPARE(seconds.samples.size(), 180);
    for (const ChartSample& s : seconds.samples) {
        QCOMPARE(s.mean, 5.0);
        QVERIFY(s.direction && std::abs(*s.direction - 90.0) < 1e-6);
    }
    // The minute rows behind long ranges: the 180 s touch three or four minutes.
    const ChartSeries minutes = query.Series(now - 5 * 86400, now, 100000);
    QVERIFY(minutes.fromMinutes);
    QVERIFY(minutes.samples.size() >= 3 && minutes.samples.size() <= 4);
    QCOMPARE(minutes.samples.first().mean, 5.0);
    // A year's chart reads the hour rows kept in step with the minutes.
    const ChartSeries year = query.Series(now - 365 * 86400, now, 100);
    QVERIFY(year.fromMinutes);
    QCOMPARE(year.step % 3600, 0);
    QCOMPARE(year.samples.size(), 1);
    QCOMPARE(year.samples.first().mean, 5.0);
    QCOMPARE(year.samples.first().gust, std::optional<double>(5.0));
    QVERIFY(std::abs(*year.samples.first().direction - 90.0) < 1e-6);
    QCOMPARE(messages.count(), 0);
}

void TstHistoryStore::secondsAreKeptForTheirSpanMinutesForGood() {
    const QString path = Fresh("prune");
    HistoryRecorder recorder(path);
    recorder.SetKeepSecondsFor(3600);
    recorder.Start();
    Feed(recorder, 60, 3 * 3600); // three hours ago
    Feed(recorder, 60, 10);       // just now
    QVERIFY(Flush(recorder));
    QCOMPARE(CountSeconds(path), 60);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    HistoryQuery query(path);
    const ChartSeries minutes = query.Series(now - 5 * 86400, now, 100000);
    QVERIFY(minutes.fromMinutes);
    QVERIFY(minutes.samples.first().t < now - 3 * 3600 + 60); // the old minutes stay
}

void TstHistoryStore::youngHistoryChartsItsFirstSeconds() {
    // Five seconds old, its minute not even closed: a live chart shows them.
    const QString path = Fresh("young");
    HistoryRecorder recorder(path);
    recorder.Start();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QDateTime base = QDateTime::fromSecsSinceEpoch(now);
    for (int s = 5; s > 0; --s)
        recorder.Add(base.addSecs(-s), 3.0, 10);
    QVERIFY(Flush(recorder));
    HistoryQuery query(path);
    const ChartSeries live = query.Series(now + 1 - 600, now + 1, 600);
    QVERIFY(!live.fromMinutes);
    QCOMPARE(live.samples.size(), 5);
    WindRoseBins bins;
    query.Rose(now + 1 - 600, now + 1, bins);
    QCOMPARE(bins.Total(), 5);
}

void TstHistoryStore::damagedFileKeptAside_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("not a database") << "text";
    QTest::newRow("corrupt pages") << "pages";
}

void TstHistoryStore::damagedFileKeptAside() {
    QFETCH(QString, damage);
    const QString path = Fresh("damaged-" + damage);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (damage == "text") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(QByteArray("Date,Speed\n2026-01-01,4.0\n").repeated(200)) > 0);
    } else {
        {
            HistoryStore store;
            QVERIFY(store.Open(path, true, false).Ok());
            HistoryBatch batch;
            for (int t = 0; t < 20000; ++t) {
                WindSecond s;
                s.t = 1'700'000'000 + t;
                s.Add(t % 13, t % 360);
                batch.seconds.append(s);
            }
            QVERIFY(store.Write(batch).Ok());
            QVERIFY(store.IntegrityCheck() == "ok");
        } // closing checkpoints the journal into the file
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 40 * 4096);
        QVERIFY(f.seek(20 * 4096));
        QVERIFY(f.write(QByteArray(3 * 4096, '\x5a')) == 3 * 4096);
    }
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();

    // A chart that looked at the damaged file before it was moved aside.
    HistoryQuery query(path);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QVERIFY(query.Series(now - 600, now + 1, 601).samples.isEmpty());

    HistoryRecorder recorder(path);
    QSignalSpy messages(&recorder, &HistoryRecorder::message);
    recorder.Start();
    QTRY_VERIFY_WITH_TIMEOUT(messages.count() >= 1, 20000);
    QVERIFY2(AnyContains(messages, "was kept as"), qPrintable(messages.at(0).at(0).toString()));
    const QStringList aside =
        QDir(QFileInfo(path).absolutePath()).entryList({"history-damaged-*.sqlite"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QVERIFY(messages.at(0).at(0).toString().contains(aside.first()));
    QFile kept(QFileInfo(path).absoluteDir().filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);

    // The new history records.
    Feed(recorder, 10, 5);
    QVERIFY(Flush(recorder));
    QCOMPARE(CountSeconds(path), 10);
    QCOMPARE(messages.count(), 1);
    // The chart now reads the new file.
    QCOMPARE(query.Series(now - 600, now + 1, 601).samples.size(), 10);
}

void TstHistoryStore::damagedWhileRecording() {
    const QString path = Fresh("damaged-while-recording");
    HistoryRecorder recorder(path);
    QSignalSpy messages(&recorder, &HistoryRecorder::message);
    recorder.Start();
    for (int part = 3; part >= 0; --part) {
        Feed(recorder, 3000, 300 + part * 3000);
        QVERIFY(Flush(recorder));
    }
    QCOMPARE(CountSeconds(path), 12000);
    HistoryQuery chart(path);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QVERIFY(!chart.Series(now - 3600, now, 60).samples.isEmpty());

    // Every page of the file and of its journal is overwritten while the recorder runs.
    QByteArray damaged;
    for (const QString& name : {path, path + "-wal"}) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 0);
        const QByteArray garbage(f.size(), '\x5a');
        QVERIFY(f.write(garbage) == garbage.size());
        if (name == path)
            damaged = garbage;
    }
    // The writer's own pages are in its cache: the next second goes in without complaint.
    Feed(recorder, 1, 200);
    QVERIFY(Flush(recorder));
    QVERIFY(messages.isEmpty());

    // The chart finds it: the file is moved aside at once with the words of the start, and a
    // new history takes the rows from here on.
    QVERIFY(chart.Series(now - 3600, now, 60).samples.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(messages.count() >= 1, 20000);
    QCOMPARE(messages.count(), 1);
    const QString said = messages.at(0).at(0).toString();
    QVERIFY2(said.startsWith("The history file " + path + " could not be read ("),
             qPrintable(said));
    QCOMPARE(messages.at(0).at(1).value<StationMessage::Kind>(), StationMessage::Kind::Warning);
    const QStringList aside =
        QDir(QFileInfo(path).absolutePath()).entryList({"history-damaged-*.sqlite"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QVERIFY(QRegularExpression("^history-damaged-\\d{8}-\\d{6}\\.sqlite$")
                .match(aside.first())
                .hasMatch());
    QVERIFY2(said.endsWith(" It was kept as " +
                           QFileInfo(path).absoluteDir().filePath(aside.first()) +
                           " and a new history was started."),
             qPrintable(said));
    QFile kept(QFileInfo(path).absoluteDir().filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), damaged);
    QVERIFY(!recorder.Paused());

    // Recording goes on into the new file, and the chart reads it.
    Feed(recorder, 10, 5);
    QVERIFY(Flush(recorder));
    QCOMPARE(CountSeconds(path), 10);
    QCOMPARE(chart.Series(now - 600, now + 1, 601).samples.size(), 10);
    QCOMPARE(messages.count(), 1);
}

void TstHistoryStore::unwritableFolderPausesOnceAndResumes() {
    const QString data = pDir.filePath("unwritable");
    QVERIFY(QDir().mkpath(data));
    const QString path = data + "/ventaro/history.sqlite";
    HistoryRecorder recorder(path);
    QSignalSpy messages(&recorder, &HistoryRecorder::message);
    {
        UnwritableFolder locked(data);
        if (!locked.ok)
            QSKIP("cannot make a folder unwritable here");
        recorder.Start();
        QTRY_COMPARE(messages.count(), 1);
        QVERIFY2(messages.at(0).at(0).toString().startsWith("History is paused"),
                 qPrintable(messages.at(0).at(0).toString()));
        QVERIFY(recorder.Paused());
        // Readings go on; the rows wait, and no second message comes.
        Feed(recorder, 20, 40);
        QVERIFY(Flush(recorder));
        Feed(recorder, 20, 10);
        QVERIFY(Flush(recorder));
        QCOMPARE(messages.count(), 1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.Paused(), 20000);
    QCOMPARE(messages.count(), 2);
    QCOMPARE(messages.at(1).at(0).toString(), QString("History is recording again."));
    // Trouble and its end carry their kind, so no front end reads it from the words.
    QCOMPARE(messages.at(0).at(1).value<StationMessage::Kind>(), StationMessage::Kind::Warning);
    QCOMPARE(messages.at(1).at(1).value<StationMessage::Kind>(), StationMessage::Kind::Recovery);
    QCOMPARE(CountSeconds(path), 40);
}

void TstHistoryStore::lockTakenWhenRecordingResumes() {
    // A folder unwritable at start lets no lock be made; once recording resumes the history is
    // this program's, and a second one finds it read-only.
    const QString data = pDir.filePath("unwritable-lock");
    QVERIFY(QDir().mkpath(data));
    const QString path = data + "/ventaro/history.sqlite";
    HistoryRecorder recorder(path);
    {
        UnwritableFolder locked(data);
        if (!locked.ok)
            QSKIP("cannot make a folder unwritable here");
        recorder.Start();
        QTRY_VERIFY(recorder.Paused());
        Feed(recorder, 20, 40);
        QVERIFY(Flush(recorder));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.Paused(), 20000);
    HistoryRecorder second(path);
    QSignalSpy messages(&second, &HistoryRecorder::message);
    second.Start();
    QVERIFY(second.ReadOnly());
    QCOMPARE(messages.count(), 1);
    QVERIFY(messages.at(0).at(0).toString().startsWith("Another Ventaro"));
}

void TstHistoryStore::recordingAgainIsSaidOnceThereIsRoom() {
    // On a nearly full disk writes come and go: history goes on writing when it can, and says
    // it records again only once the volume has the room asked for.
    const QString data = pDir.filePath("room");
    QVERIFY(QDir().mkpath(data));
    const QString path = data + "/ventaro/history.sqlite";
    HistoryRecorder recorder(path);
    recorder.SetResumeRoomBytes(std::numeric_limits<qint64>::max());
    QSignalSpy messages(&recorder, &HistoryRecorder::message);
    {
        UnwritableFolder locked(data);
        if (!locked.ok)
            QSKIP("cannot make a folder unwritable here");
        recorder.Start();
        QTRY_COMPARE(messages.count(), 1);
        Feed(recorder, 20, 40);
        QVERIFY(Flush(recorder));
    }
    // Writable again, without the room asked for: the rows go in, and nothing more is said.
    QTRY_COMPARE_WITH_TIMEOUT(CountSeconds(path), 20, 20000);
    Feed(recorder, 20, 10);
    QVERIFY(Flush(recorder));
    QTRY_COMPARE(CountSeconds(path), 40);
    QVERIFY(recorder.Paused());
    QCOMPARE(messages.count(), 1);

    // Room enough: said once.
    recorder.SetResumeRoomBytes(0);
    Feed(recorder, 5, 3);
    QVERIFY(Flush(recorder));
    QTRY_VERIFY(!recorder.Paused());
    QCOMPARE(messages.count(), 2);
    QCOMPARE(messages.at(1).at(0).toString(), QString("History is recording again."));
}

void TstHistoryStore::fullDiskPausesOnceAndResumes() {
    // A file-size limit makes every write that grows a file fail, as a full disk does.
    std::signal(SIGXFSZ, SIG_IGN);
    const QString path = Fresh("full");
    HistoryRecorder recorder(path);
    QSignalSpy messages(&recorder, &HistoryRecorder::message);
    recorder.Start();
    Feed(recorder, 30, 100);
    QVERIFY(Flush(recorder));
    QCOMPARE(CountSeconds(path), 30);

    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    rlimit tight = saved;
    tight.rlim_cur = 1;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &tight) == 0);
    Feed(recorder, 30, 60);
    QVERIFY(Flush(recorder));
    Feed(recorder, 30, 20);
    QVERIFY(Flush(recorder));
    const int pausedMessages = messages.count();
    const bool wasPaused = recorder.Paused();
    QVERIFY(setrlimit(RLIMIT_FSIZE, &saved) == 0);
    QCOMPARE(pausedMessages, 1);
    QVERIFY(wasPaused);
    QVERIFY2(messages.at(0).at(0).toString().startsWith("History is paused"),
             qPrintable(messages.at(0).at(0).toString()));

    QTRY_VERIFY_WITH_TIMEOUT(!recorder.Paused(), 20000);
    QCOMPARE(messages.count(), 2);
    QCOMPARE(CountSeconds(path), 90);
    HistoryStore check;
    QVERIFY(check.Open(path, false, true).Ok());
    QCOMPARE(check.IntegrityCheck(), QString("ok"));
}

void TstHistoryStore::secondProgramIsReadOnly() {
    const QString path = Fresh("second");
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(HISTORY_CHILD, {"hold", path});
    QVERIFY(first.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += first.readAllStandardOutput()).contains("recording"), 20000);

    HistoryRecorder second(path);
    QSignalSpy messages(&second, &HistoryRecorder::message);
    second.Start();
    QVERIFY(second.ReadOnly());
    QCOMPARE(messages.count(), 1);
    QVERIFY(messages.at(0).at(0).toString().startsWith("Another Ventaro"));
    QVERIFY(messages.at(0).at(0).toString().contains(QString::number(first.processId())));
    // It still reads what the first one writes, while the first one writes.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    HistoryQuery query(path);
    QVERIFY(query.Series(now - 600, now + 60, 660).samples.size() >= 60);

    first.kill();
    QVERIFY(first.waitForFinished());
    // The first one's lock died with it: the next start records.
    HistoryRecorder third(path);
    QSignalSpy thirdMessages(&third, &HistoryRecorder::message);
    third.Start();
    QVERIFY(!third.ReadOnly());
    QCOMPARE(thirdMessages.count(), 0);
}

void TstHistoryStore::killedWhileWritingOpensClean() {
    const QString path = Fresh("killed");
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QProcess writer;
    writer.start(HISTORY_CHILD, {"write", path});
    QVERIFY(writer.waitForStarted());
    long long committed = 0;
    QByteArray pending;
    while (committed < 6000) {
        QVERIFY2(writer.waitForReadyRead(20000), "the writer stopped writing");
        pending += writer.readAllStandardOutput();
        const QList<QByteArray> lines = pending.split('\n');
        for (int i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i].startsWith("committed "))
                committed = lines[i].mid(10).toLongLong();
        }
        pending = lines.last();
    }
    writer.kill(); // SIGKILL, most likely in the middle of a transaction
    QVERIFY(writer.waitForFinished());
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

    HistoryStore store;
    const HistoryStore::Result opened = store.Open(path, false, true);
    QVERIFY2(opened.Ok(), qPrintable(opened.detail));
    QCOMPARE(store.IntegrityCheck(), QString("ok"));
    store.Close();
    // Every commit it reported is there.
    QVERIFY(CountSeconds(path) >= committed);

    HistoryRecorder next(path);
    QSignalSpy messages(&next, &HistoryRecorder::message);
    next.Start();
    Feed(next, 5, 2);
    QVERIFY(Flush(next));
    QCOMPARE(messages.count(), 0);
}

void TstHistoryStore::restartWithinAMinuteKeepsEveryReading_data() {
    // Two runs of the recorder over one minute: the first reads seconds [firstFrom, firstTo]
    // of it at 4 m/s from the east and stops; the second reads [secondFrom, secondTo] at 6 m/s
    // from the south. Two readings a second.
    QTest::addColumn<int>("firstFrom");
    QTest::addColumn<int>("firstTo");
    QTest::addColumn<int>("secondFrom");
    QTest::addColumn<int>("secondTo");
    QTest::addColumn<double>("mean");
    QTest::newRow("restart at half past the minute") << 0 << 29 << 30 << 59 << 5.0;
    QTest::newRow("restart within one second") << 0 << 30 << 30 << 59 << (120 + 5 + 174) / 60.0;
    QTest::newRow("a silence between the runs") << 5 << 20 << 40 << 54 << (64 + 90) / 31.0;
}

void TstHistoryStore::restartWithinAMinuteKeepsEveryReading() {
    QFETCH(int, firstFrom);
    QFETCH(int, firstTo);
    QFETCH(int, secondFrom);
    QFETCH(int, secondTo);
    QFETCH(double, mean);
    const QString path = Fresh(QStringLiteral("restart-minute-%1").arg(QTest::currentDataTag()));
    const qint64 minute = 1'699'999'980; // a whole minute, UTC
    qint64 nowMs = 0;
    const auto run = [&](int from, int to, double speed, int direction) {
        nowMs = (minute + to + 1) * 1000;
        HistoryRecorder recorder(path, nullptr, [&] { return nowMs; });
        recorder.Start();
        for (int s = from; s <= to; ++s) {
            for (int half : {0, 500})
                recorder.Add(QDateTime::fromMSecsSinceEpoch((minute + s) * 1000 + half, Qt::UTC),
                             speed, direction);
        }
    }; // the end of the run hands over its open minute
    run(firstFrom, firstTo, 4.0, 90);
    run(secondFrom, secondTo, 6.0, 180);

    const int readings = 2 * (firstTo - firstFrom + 1 + secondTo - secondFrom + 1);
    QCOMPARE(Shortfalls(path), QStringList());
    HistoryStore store;
    QVERIFY(store.Open(path, false, false).Ok());
    QList<HistoryStore::MinuteBucket> rows;
    QVERIFY(store.ForEachMinuteBucket(minute, minute + 60, 60,
                                      [&](const HistoryStore::MinuteBucket& b) { rows << b; }));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).readings, readings);
    QVERIFY2(std::abs(rows.at(0).mean - mean) < 1e-9, qPrintable(QString::number(rows.at(0).mean)));
    QCOMPARE(rows.at(0).gust, std::optional<double>(6.0));
    QCOMPARE(rows.at(0).lull, std::optional<double>(4.0));
    // Both runs' directions are in the minute, and so in the rose.
    QList<double> rose;
    QVERIFY(store.ForEachMinuteWind(minute, minute + 60, [&](double, double d) { rose << d; }));
    QCOMPARE(rose.size(), 1);
    const double firstShare = double(firstTo - firstFrom + 1);
    const double secondShare = double(secondTo - secondFrom + 1);
    const double expected =
        std::atan2(firstShare, secondShare) * 180.0 / M_PI; // from 180 toward 90
    QVERIFY2(std::abs(rose.at(0) - (180.0 - expected)) < 1.0,
             qPrintable(QString::number(rose.at(0))));
    // The hour and the year chart read the whole minute too.
    QList<HistoryStore::MinuteBucket> hours;
    QVERIFY(store.ForEachMinuteBucket(FloorTo(minute, 3600), FloorTo(minute, 3600) + 3600, 3600,
                                      [&](const HistoryStore::MinuteBucket& h) { hours << h; }));
    QCOMPARE(hours.size(), 1);
    QCOMPARE(hours.at(0).readings, readings);
}

void TstHistoryStore::minuteRowsWithoutSecondsAreMerged() {
    // Two parts of one minute whose seconds are gone (kept 7 days): the rows are combined.
    const QString path = Fresh(QStringLiteral("merge-rows"));
    const qint64 minute = 1'699'999'980;
    HistoryStore store;
    QVERIFY(store.Open(path, true, false).Ok());
    const auto part = [&](double mean, double gust, double lull, double max, double min,
                          double direction, int readings) {
        HistoryBatch batch;
        MinuteRow row;
        row.t = minute;
        row.summary.mean = mean;
        row.summary.gust = gust;
        row.summary.lull = lull;
        row.summary.max = max;
        row.summary.min = min;
        row.summary.direction = direction;
        row.summary.steadiness = 1.0;
        row.summary.readings = readings;
        batch.minutes << row;
        return store.Write(batch).Ok();
    };
    QVERIFY(part(4.0, 4.5, 3.5, 5.0, 3.0, 90.0, 60));
    QVERIFY(part(6.0, 7.0, 5.0, 8.0, 4.0, 180.0, 60));

    QList<HistoryStore::MinuteBucket> rows;
    QVERIFY(store.ForEachMinuteBucket(minute, minute + 60, 60,
                                      [&](const HistoryStore::MinuteBucket& b) { rows << b; }));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).readings, 120);
    QCOMPARE(rows.at(0).mean, 5.0);
    QCOMPARE(rows.at(0).gust, std::optional<double>(7.0));
    QCOMPARE(rows.at(0).lull, std::optional<double>(3.5));
    QList<double> rose;
    QVERIFY(store.ForEachMinuteWind(minute, minute + 60, [&](double, double d) { rose << d; }));
    QCOMPARE(rose.size(), 1);
    QVERIFY2(std::abs(rose.at(0) - 135.0) < 1e-6, qPrintable(QString::number(rose.at(0))));
    store.Close();
    QCOMPARE(Shortfalls(path), QStringList());
}

void TstHistoryStore::killedWithinAMinuteLosesNoMinute() {
    const QString path = Fresh(QStringLiteral("killed-minute"));
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(HISTORY_CHILD, {"hold", path});
    QVERIFY(first.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += first.readAllStandardOutput()).contains("recording"), 20000);
    // The open minute's seconds are in the file, its row is not yet.
    QTRY_VERIFY_WITH_TIMEOUT(!Shortfalls(path).isEmpty(), 20000);
    first.kill(); // SIGKILL: the open minute is never closed
    QVERIFY(first.waitForFinished());
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);

    {
        // A run that reads nothing: opening alone rebuilds the minute from its seconds.
        HistoryRecorder opened(path);
        opened.Start();
    }
    QCOMPARE(Shortfalls(path), QStringList());
    {
        // A run with readings, most likely within the same minute.
        HistoryRecorder next(path);
        QSignalSpy messages(&next, &HistoryRecorder::message);
        next.Start();
        Feed(next, 3, 1, 4.0);
        QVERIFY(Flush(next));
        QCOMPARE(messages.count(), 0);
    }
    QCOMPARE(Shortfalls(path), QStringList());
}

QTEST_GUILESS_MAIN(TstHistoryStore)
#include "tst_historystore.moc"
