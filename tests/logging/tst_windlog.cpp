// SPDX-License-Identifier: GPL-3.0-or-later
// The wind log: its texts, the log period, and appending to the file.
#include "logging/WindLogFile.h"
#include "logging/WindLogText.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QDateTime At(int h, int m, int s) {
    return QDateTime(QDate(2008, 6, 1), QTime(h, m, s));
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The example run of the user documentation, byte for byte ("\n" line endings).
const QByteArray kExampleRun =
    "\n"
    "***** Logging Started 2008-06-01 14:05:00 Units = MPH  Log Interval = 3 min.  Averaging "
    "Method = Arithmetic Mean *****\n"
    "CurrentDateTime,CurrentSpeed,AverageSpeed,MaxSpeed,MinSpeed,DirectionText,DirectionDegrees\n"
    "2008-06-01 14:08:00,12.3,10.1,15.8,6.2,N/NE,23\n"
    "2008-06-01 14:11:00,9.0,9.4,13.5,4.0,NE,41\n"
    "***** Logging Stopped 2008-06-01 14:12:30 *****\n"
    "\n";

// The texts of one logging run, each with its line ending, in the order they are appended.
QStringList ExampleRunTexts() {
    using namespace WindLogText;
    const QString nl = LineEnding();
    return {
        nl,
        StartBanner(At(14, 5, 0), QStringLiteral("MPH"), QStringLiteral("3"),
                    QStringLiteral("Arithmetic Mean")) +
            nl,
        Header(QStringLiteral("CurrentSpeed,AverageSpeed,MaxSpeed,MinSpeed")) + nl,
        DataLine(At(14, 8, 0), QStringLiteral("12.3,10.1,15.8,6.2"), QStringLiteral("N/NE"), 23) +
            nl,
        DataLine(At(14, 11, 0), QStringLiteral("9.0,9.4,13.5,4.0"), QStringLiteral("NE"), 41) + nl,
        StopBanner(At(14, 12, 30)) + nl,
        nl};
}

// Lowers this process's file size limit for its lifetime, so that a write beyond it stops
// part-way, as on a disk that fills up in the middle of a line.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &pOld);
        pOldHandler = std::signal(SIGXFSZ, SIG_IGN); // report EFBIG instead of killing us
        rlimit lowered = pOld;
        lowered.rlim_cur = bytes;
        pOk = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &pOld);
        std::signal(SIGXFSZ, pOldHandler);
    }
    bool Ok() const { return pOk; }

private:
    rlimit pOld{};
    void (*pOldHandler)(int) = nullptr;
    bool pOk = false;
};

} // namespace

class TestWindLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exampleRunTexts();
    void dateTimeIgnoresLocale();
    void dateTimePadsFields_data();
    void dateTimePadsFields();
    void period_data();
    void period();
    void intervalInUse_data();
    void intervalInUse();

    void exampleRunWrittenToNewFile();
    void appendKeepsEarlierBytes();
    void appendRefuses_data();
    void appendRefuses();
    void appendCutShortReportsFailureAndLeavesWholeLines();
    void ensureExists_data();
    void ensureExists();
    void notARegularFileIsRefusedAtOnce_data();
    void notARegularFileIsRefusedAtOnce();
};

void TestWindLog::exampleRunTexts() {
    QCOMPARE(WindLogText::LineEnding(), QStringLiteral("\n"));
    QCOMPARE(ExampleRunTexts().join(QString()).toUtf8(), kExampleRun);
}

void TestWindLog::dateTimeIgnoresLocale() {
    // The file must read the same whatever the user's language: no local digits or forms.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QString text = WindLogText::DateTime(At(14, 5, 0));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString german = WindLogText::DateTime(At(14, 5, 0));
    QLocale::setDefault(before);
    QCOMPARE(text, QStringLiteral("2008-06-01 14:05:00"));
    QCOMPARE(german, QStringLiteral("2008-06-01 14:05:00"));
}

void TestWindLog::dateTimePadsFields_data() {
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("text");
    QTest::newRow("midnight, single-digit month and day")
        << QDateTime(QDate(2009, 1, 2), QTime(0, 0, 0)) << "2009-01-02 00:00:00";
    QTest::newRow("last second of the year")
        << QDateTime(QDate(2010, 12, 31), QTime(23, 59, 59)) << "2010-12-31 23:59:59";
    QTest::newRow("afternoon in 24-hour form")
        << QDateTime(QDate(2008, 6, 1), QTime(13, 7, 9)) << "2008-06-01 13:07:09";
}

void TestWindLog::dateTimePadsFields() {
    QFETCH(QDateTime, when);
    QFETCH(QString, text);
    QCOMPARE(WindLogText::DateTime(when), text);
}

void TestWindLog::period_data() {
    QTest::addColumn<QString>("interval");
    QTest::addColumn<qint32>("ms");
    QTest::newRow("0 -> floor of one second") << "0" << 1000;
    QTest::newRow("0.01 min is 600 ms -> one second") << "0.01" << 1000;
    QTest::newRow("half a minute") << "0.5" << 30000;
    QTest::newRow("three minutes") << "3" << 180000;
    QTest::newRow("negative -> one second") << "-1" << 1000;
    QTest::newRow("not a number -> one second") << "abc" << 1000;
    QTest::newRow("empty -> one second") << "" << 1000;
    QTest::newRow("a day, the largest the preferences allow") << "1440" << 86400000;
    QTest::newRow("leading number of mixed text") << "2.5min" << 150000;
    QTest::newRow("rounded to the nearest ms, not cut") << "0.02501" << 1501;
    QTest::newRow("huge saturates instead of wrapping") << "1e12" << 2147483647;
    QTest::newRow("hugely negative -> one second") << "-1e12" << 1000;
    QTest::newRow("beyond a double saturates too") << "1e309" << 2147483647;
    QTest::newRow("beyond a double, negative -> one second") << "-1e309" << 1000;
}

void TestWindLog::period() {
    QFETCH(QString, interval);
    QFETCH(qint32, ms);
    QCOMPARE(WindLogText::PeriodMs(interval), ms);
}

void TestWindLog::intervalInUse_data() {
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QString>("shown"); // in the start banner
    QTest::newRow("as set") << "3"
                            << "3";
    QTest::newRow("a fraction as typed") << "0.50"
                                         << "0.50";
    QTest::newRow("not a number keeps its text") << "abc"
                                                 << "abc";
    QTest::newRow("the longest period says its minutes") << "1e12"
                                                         << "35791.394";
    QTest::newRow("beyond a double says the minutes used") << "1e309"
                                                           << "35791.394";
}

void TestWindLog::intervalInUse() {
    QFETCH(QString, interval);
    QFETCH(QString, shown);
    QCOMPARE(WindLogText::IntervalInUse(interval), shown);
    // What the banner says is what the timer keeps, to the banner's last digit.
    QVERIFY(qAbs(WindLogText::PeriodMs(shown) - WindLogText::PeriodMs(interval)) < 60);
}

void TestWindLog::exampleRunWrittenToNewFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("WindData.csv"));
    QVERIFY(WindLogFile::EnsureExists(path));
    QCOMPARE(ReadAll(path), QByteArray());
    for (const QString& text : ExampleRunTexts())
        QVERIFY(WindLogFile::Append(path, text));
    QCOMPARE(ReadAll(path), kExampleRun);
}

void TestWindLog::appendKeepsEarlierBytes() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("WindData.csv"));
    // Earlier content of any kind, without a final line ending, must stay byte for byte.
    static const char raw[] = "old run\r\n\xff\xfe binary\x00tail";
    const QByteArray earlier(raw, sizeof raw - 1);
    QVERIFY(WriteBytes(path, earlier));
    QVERIFY(WindLogFile::EnsureExists(path)); // does not truncate
    QVERIFY(WindLogFile::Append(path, QStringLiteral("\n")));
    QVERIFY(WindLogFile::Append(path, QStringLiteral("line, with \u00e9\n")));
    QCOMPARE(ReadAll(path), earlier + "\nline, with \xc3\xa9\n");
}

void TestWindLog::appendRefuses_data() {
    QTest::addColumn<QString>("target"); // relative to a temporary folder; "@full" -> /dev/full
    QTest::newRow("missing file is not created") << "missing.csv";
    QTest::newRow("missing folder") << "no/such/folder/WindData.csv";
    QTest::newRow("a folder, not a file") << "folder";
    QTest::newRow("disk full") << "@full";
    QTest::newRow("empty path") << "";
}

void TestWindLog::appendRefuses() {
    QFETCH(QString, target);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QString path = target.isEmpty() ? QString() : dir.filePath(target);
    if (target == QLatin1String("@full")) {
        path = dir.filePath(QStringLiteral("full.csv"));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
    }
    QVERIFY(!WindLogFile::Append(path, QStringLiteral("2008-06-01 14:08:00,12.3\n")));
    if (target.endsWith(QLatin1String(".csv")))
        QVERIFY(!QFileInfo::exists(path));
}

void TestWindLog::appendCutShortReportsFailureAndLeavesWholeLines() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("WindData.csv"));
    const QByteArray earlier = "first line\n";
    QVERIFY(WriteBytes(path, earlier));
    bool appended = true;
    {
        // Room for 5 more bytes: the write stops part-way through the line.
        FileSizeLimit limit(rlim_t(earlier.size() + 5));
        if (!limit.Ok())
            QSKIP("cannot lower the file size limit here");
        appended = WindLogFile::Append(path, QStringLiteral("2008-06-01 14:08:00,12.3\n"));
    }
    QVERIFY(!appended);
    QCOMPARE(ReadAll(path), earlier);
    // With room again the next line goes on after the earlier content.
    QVERIFY(WindLogFile::Append(path, QStringLiteral("next\n")));
    QCOMPARE(ReadAll(path), earlier + "next\n");
}

void TestWindLog::ensureExists_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("exists");
    QTest::newRow("created empty") << "WindData.csv" << true;
    QTest::newRow("folder missing") << "no/such/WindData.csv" << false;
    QTest::newRow("empty path") << "" << false;
}

void TestWindLog::ensureExists() {
    QFETCH(QString, target);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    const QString path = target.isEmpty() ? QString() : dir.filePath(target);
    QCOMPARE(WindLogFile::EnsureExists(path), exists);
    if (exists)
        QCOMPARE(ReadAll(path), QByteArray());
}

void TestWindLog::notARegularFileIsRefusedAtOnce_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO with no reader") << "fifo";
    QTest::newRow("a FIFO with a reader") << "fifo with reader";
    QTest::newRow("a device (/dev/full)") << "device";
    QTest::newRow("a folder") << "folder";
}

void TestWindLog::notARegularFileIsRefusedAtOnce() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("WindData.csv"));
    const QByteArray name = QFile::encodeName(path);
    int reader = -1;
    if (kind.startsWith(QLatin1String("fifo"))) {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        if (kind == QLatin1String("fifo with reader")) {
            reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(reader >= 0);
        }
    } else if (kind == QLatin1String("device")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
    } else {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("WindData.csv")));
    }
    // An open() that waited for a reader would never return: the test is ended instead.
    ::alarm(20);
    QString whyExists;
    QString whyAppend;
    const bool exists = WindLogFile::EnsureExists(path, &whyExists);
    const bool appended = WindLogFile::Append(path, QStringLiteral("line\n"), &whyAppend);
    ::alarm(0);
    QVERIFY(!exists);
    QVERIFY(!appended);
    QCOMPARE(whyExists, QStringLiteral("it is not a regular file"));
    QCOMPARE(whyAppend, QStringLiteral("it is not a regular file"));
    if (reader >= 0) {
        char buffer[16];
        QCOMPARE(::read(reader, buffer, sizeof buffer), ssize_t(0)); // nothing went into it
        ::close(reader);
    }
}

QTEST_GUILESS_MAIN(TestWindLog)
#include "tst_windlog.moc"
