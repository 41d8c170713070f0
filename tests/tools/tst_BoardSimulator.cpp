// SPDX-License-Identifier: GPL-3.0-or-later
// The board simulator, run as a process and read through the real receiver.
#include "RecordingDialogs.h"
#include "instrument/Observer.h"
#include "instrument/WeatherData.h"
#include "platform/Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// Counts accepted lines and checks each against what a real board can send.
class LineCheck : public Observer {
public:
    explicit LineCheck(WeatherData& data) : data(data) { data.addObserver(this); }
    void update() override {
        firstFields << data.getMessage(0);
        const qint64 period = data.getMessage(0).toLongLong();
        const qint64 vane = data.getMessage(1).toLongLong();
        if (period < 1 || period > 65535 || vane < 50 || vane > 972)
            implausible << data.getMessage(0) + QLatin1Char(',') + data.getMessage(1);
    }
    WeatherData& data;
    QStringList firstFields;
    QStringList implausible;
};

// One simulator process: started with arguments, its device path read from its first line.
class Simulator {
public:
    explicit Simulator(const QStringList& arguments) {
        process.start(QStringLiteral(BOARD_SIM_PATH), arguments);
        if (!process.waitForStarted())
            return;
        if (!QTest::qWaitFor([this] { return process.canReadLine() || !IsRunning(); }))
            return;
        if (process.canReadLine())
            path = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    ~Simulator() {
        if (IsRunning()) {
            process.kill();
            process.waitForFinished();
        }
    }
    bool IsRunning() const { return process.state() == QProcess::Running; }
    // Everything printed after the device path.
    QByteArray Output() {
        output += process.readAllStandardOutput();
        return output;
    }
    bool Stop(int signal) {
        ::kill(pid_t(process.processId()), signal);
        return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QProcess process;
    QString path;
    QByteArray output;
};

} // namespace

class tst_BoardSimulator : public QObject {
    Q_OBJECT
private slots:
    void init();
    void linesAndFaults_data();
    void linesAndFaults();
    void oldFirmwareBanner();
    void silentBoardSendsNothing();
    void replayAndMissingLineEnds_data();
    void replayAndMissingLineEnds();
    void commandsEchoed();
    void survivesHostReopening();
    void linkMadeAndRemovedOnSignal_data();
    void linkMadeAndRemovedOnSignal();
    void badUsageRefused_data();
    void badUsageRefused();

private:
    RecordingDialogs pDialogs;
    std::unique_ptr<platform::ScopedDialogs> pScopedDialogs;
};

void tst_BoardSimulator::init() {
    pDialogs = RecordingDialogs();
    pScopedDialogs = std::make_unique<platform::ScopedDialogs>(&pDialogs);
}

void tst_BoardSimulator::linesAndFaults_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("accepted");
    QTest::addColumn<int>("bad");
    QTest::addColumn<QString>("firmware");
    QTest::newRow("well-formed lines all accepted")
        << QStringList{"--rate", "100", "--count", "20"} << 20 << 0 << "110";
    QTest::newRow("every 4th checksum wrong")
        << QStringList{"--rate", "100", "--count", "20", "--bad-checksum-every", "4"} << 15 << 5
        << "110";
    QTest::newRow("every 5th line with a wrong field count")
        << QStringList{"--rate", "100", "--count", "20", "--wrong-fields-every", "5"} << 16 << 0
        << "110";
    QTest::newRow("firmware as asked")
        << QStringList{"--rate", "100", "--count", "3", "--firmware", "109"} << 3 << 0 << "109";
    QTest::newRow("full speed of 57600 baud")
        << QStringList{"--rate", "300", "--count", "600"} << 600 << 0 << "110";
}

void tst_BoardSimulator::linesAndFaults() {
    QFETCH(QStringList, arguments);
    QFETCH(int, accepted);
    QFETCH(int, bad);
    QFETCH(QString, firmware);

    Simulator simulator(arguments + QStringList{"--seed", "7"});
    QVERIFY(simulator.IsRunning());
    WeatherData receiver(simulator.path, QStringLiteral(","), 4);
    LineCheck check(receiver);
    QVERIFY(receiver.Open());
    QTRY_COMPARE(check.firstFields.size(), accepted);
    QTRY_COMPARE(receiver.GetBadMessageCount(), bad);
    QCOMPARE(receiver.GetFirmwareVersion(), firmware);
    QCOMPARE(check.implausible, QStringList());
    QVERIFY(pDialogs.messages.isEmpty());
}

void tst_BoardSimulator::oldFirmwareBanner() {
    Simulator simulator({"--old-firmware", "--rate", "50", "--count", "2"});
    WeatherData receiver(simulator.path, QStringLiteral(","), 4);
    LineCheck check(receiver);
    QVERIFY(receiver.Open());
    QTRY_COMPARE(receiver.RawMessage(), QStringLiteral("Ventaro Multi firmware 105\r\n"));
    QCOMPARE(check.firstFields.size(), 0);
    QCOMPARE(receiver.GetBadMessageCount(), 0);
}

void tst_BoardSimulator::silentBoardSendsNothing() {
    Simulator simulator({"--silent", "--rate", "100"});
    WeatherData receiver(simulator.path, QStringLiteral(","), 4);
    LineCheck check(receiver);
    QVERIFY(receiver.Open());
    // The board still hears the host. Two round trips give a talking board ample turns to send
    // its first line, which goes out as soon as a host is seen.
    QVERIFY(receiver.WriteCommand(QStringLiteral("A")));
    QTRY_VERIFY(simulator.Output().contains("received command: A\n"));
    QVERIFY(receiver.WriteCommand(QStringLiteral("F")));
    QTRY_VERIFY(simulator.Output().contains("received command: F\n"));
    QCoreApplication::processEvents();
    QCOMPARE(receiver.bytesAvailable(), qint64(0));
    QCOMPARE(receiver.RawMessage(), QString());
    QCOMPARE(check.firstFields, QStringList());
    QCOMPARE(receiver.GetBadMessageCount(), 0);
}

void tst_BoardSimulator::replayAndMissingLineEnds_data() {
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QStringList>("accepted");
    QTest::addColumn<qint64>("waiting");
    QTest::addColumn<QString>("raw");
    QTest::newRow("recorded lines, with and without delays")
        << QStringList() << QStringList{"1200", "1300"} << qint64(0)
        << QStringLiteral("not a line\r\n");
    QTest::newRow("lines without line ends are never taken")
        << QStringList{"--no-line-ends"} << QStringList() << qint64(17 + 17 + 10) << QString();
}

void tst_BoardSimulator::replayAndMissingLineEnds() {
    QFETCH(QStringList, extra);
    QFETCH(QStringList, accepted);
    QFETCH(qint64, waiting);
    QFETCH(QString, raw);

    QTemporaryDir dir;
    QFile recording(dir.filePath(QStringLiteral("recording.txt")));
    QVERIFY(recording.open(QIODevice::WriteOnly));
    recording.write("1200,512,110,1954\r\n50\t1300,500,110,2042\n0\tnot a line\n");
    recording.close();

    Simulator simulator(QStringList{"--replay", recording.fileName(), "--rate", "20"} + extra);
    WeatherData receiver(simulator.path, QStringLiteral(","), 4);
    LineCheck check(receiver);
    QVERIFY(receiver.Open());
    QTRY_COMPARE(receiver.bytesAvailable(), waiting);
    QTRY_VERIFY(receiver.RawMessage().endsWith(raw));
    QCOMPARE(check.firstFields, accepted);
}

void tst_BoardSimulator::commandsEchoed() {
    Simulator simulator({"--rate", "20"});
    WeatherData receiver(simulator.path, QStringLiteral(","), 4);
    LineCheck check(receiver);
    QVERIFY(receiver.Open());
    QTRY_VERIFY(!check.firstFields.isEmpty());
    QVERIFY(receiver.WriteCommand(QStringLiteral("A")));
    QVERIFY(receiver.WriteCommand(QStringLiteral("F")));
    QTRY_VERIFY(simulator.Output().contains("received command: A\nreceived command: F\n"));
}

void tst_BoardSimulator::survivesHostReopening() {
    Simulator simulator({"--rate", "50"});
    for (int round = 0; round < 3; ++round) {
        WeatherData receiver(simulator.path, QStringLiteral(","), 4);
        LineCheck check(receiver);
        QVERIFY(receiver.Open());
        QTRY_VERIFY(check.firstFields.size() >= 2);
        QVERIFY(receiver.WriteCommand(QStringLiteral("A")));
        QTRY_COMPARE(simulator.Output().count("received command: A"), round + 1);
    } // the host closes the port each round
    QVERIFY(simulator.IsRunning());
}

void tst_BoardSimulator::linkMadeAndRemovedOnSignal_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void tst_BoardSimulator::linkMadeAndRemovedOnSignal() {
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ventaro-board"));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), link)); // left by an earlier run

    Simulator simulator({"--rate", "20", "--link", link});
    QVERIFY(simulator.IsRunning());
    QCOMPARE(QFileInfo(link).symLinkTarget(), simulator.path);
    {
        WeatherData receiver(link, QStringLiteral(","), 4);
        LineCheck check(receiver);
        QVERIFY(receiver.Open());
        QTRY_VERIFY(!check.firstFields.isEmpty());
    }
    QVERIFY(simulator.Stop(signal));
    QVERIFY(!QFileInfo(link).isSymLink());
}

void tst_BoardSimulator::badUsageRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("rate 0") << QStringList{"--rate", "0"};
    QTest::newRow("rate above 57600 baud") << QStringList{"--rate", "1000"};
    QTest::newRow("count not a number") << QStringList{"--count", "many"};
    QTest::newRow("missing replay file") << QStringList{"--replay", "/nonexistent/recording"};
    QTest::newRow("unknown option") << QStringList{"--fast"};
}

void tst_BoardSimulator::badUsageRefused() {
    QFETCH(QStringList, arguments);
    QProcess process;
    process.start(QStringLiteral(BOARD_SIM_PATH), arguments);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardOutput().isEmpty()); // no device path
    QVERIFY(!process.readAllStandardError().isEmpty());
}

QTEST_GUILESS_MAIN(tst_BoardSimulator)
#include "tst_BoardSimulator.moc"
