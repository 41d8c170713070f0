// SPDX-License-Identifier: GPL-3.0-or-later
// The service's wind log when its file cannot be written: with no user to fix it, the service
// says so once in the journal, tries the file again until it can be written, resumes with a new
// start block and says that it did. The service runs in this process (its retry period made
// short) on a pseudo-terminal board, with its journal going into a pipe.
#include "FixedSerialPorts.h"
#include "InstrumentLines.h"
#include "PtyBoard.h"
#include "TempFolders.h"

#include "logging/WindLogOutput.h"
#include "platform/Platform.h"
#include "service/JournalSink.h"
#include "service/Service.h"
#include "service/ServicePrefs.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A pipe whose write end the journal writes to; Read() adds what has arrived. It is named in
// JOURNAL_STREAM, as systemd names the stream it hands a service.
class Pipe {
public:
    Pipe() {
        ok = ::pipe2(pFds, O_NONBLOCK | O_CLOEXEC) == 0;
        struct stat status {};
        if (ok && ::fstat(pFds[1], &status) == 0)
            qputenv("JOURNAL_STREAM", QByteArray::number(qulonglong(status.st_dev)) + ':' +
                                          QByteArray::number(qulonglong(status.st_ino)));
    }
    ~Pipe() {
        ::close(pFds[0]);
        ::close(pFds[1]);
    }
    int WriteEnd() const { return pFds[1]; }
    const QByteArray& Read() {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(pFds[0], buffer, sizeof buffer)) > 0)
            pAll.append(buffer, n);
        return pAll;
    }
    bool ok = false;

private:
    int pFds[2] = {-1, -1};
    QByteArray pAll;
};

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestServiceLogging : public QObject {
    Q_OBJECT

private slots:
    void unwritableLogIsTriedAgain_data();
    void unwritableLogIsTriedAgain();
};

void TestServiceLogging::unwritableLogIsTriedAgain_data() {
    QTest::addColumn<QString>("trouble");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("disk full (/dev/full)") << "full";
}

void TestServiceLogging::unwritableLogIsTriedAgain() {
    QFETCH(QString, trouble);
    TempFolders folders;
    platform::ScopedFolders scopedFolders(&folders);
    PtyBoard board;
    QVERIFY(board.isOpen());
    FixedSerialPorts ports{{board.slavePath()}};
    platform::ScopedSerialPorts scopedPorts(&ports);

    const QString logFolder = folders.Path(QStringLiteral("wind"));
    const QString logPath = logFolder + QStringLiteral("/WindData.csv");
    if (trouble == QLatin1String("full")) {
        QVERIFY(QDir().mkpath(logFolder));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), logPath));
    }
    const QString prefsPath = folders.Path(QStringLiteral("config/ventaroprefs.txt"));
    {
        QFile prefs(prefsPath);
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write(
            "SerialPortStr:\t" + QFile::encodeName(board.slavePath()) +
            "\nAutoLogStart:\tTrue\nLogInterval:\t0.02\nWebEnabled:\tFalse\nWindDataFilePath:\t" +
            QFile::encodeName(logPath) + "\n");
    }
    ServicePrefs servicePrefs;
    QString error;
    QVERIFY2(servicePrefs.Load(prefsPath, &error), qPrintable(error));
    Pipe pipe;
    QVERIFY(pipe.ok);
    JournalSink journal(pipe.WriteEnd());

    Service service(journal, servicePrefs);
    service.Station().Output<WindLogOutput>()->SetRetryAfterFailure(50);
    service.Start();
    QTRY_VERIFY(pipe.Read().contains("<3>The wind log \""));
    // Tried again and again without a word more, and without a message box's text.
    const quint64 failures = service.Station().Output<WindLogOutput>()->Health().failures;
    QTRY_VERIFY(service.Station().Output<WindLogOutput>()->Health().failures >= failures + 3);
    QCOMPARE(pipe.Read().count("<3>"), 1);
    QVERIFY(!pipe.Read().contains("Can't find/write log file"));
    QVERIFY(service.Station().Output<WindLogOutput>()->Logging());

    // The trouble is mended: logging resumes with a new start block, and the journal says so.
    if (trouble == QLatin1String("full"))
        QVERIFY(QFile::remove(logPath));
    else
        QVERIFY(QDir().mkpath(logFolder));
    QTRY_VERIFY(service.Station().Output<WindLogOutput>()->Ticking());
    QTRY_VERIFY(pipe.Read().contains("<5>The wind log \"" + QFile::encodeName(logPath) +
                                     "\" can be written again: logging resumes.\n"));
    QVERIFY(ReadAll(logPath).startsWith("\n***** Logging Started "));
    board.write(InstrumentLine(250, 50));
    QTRY_VERIFY(ReadAll(logPath).contains(",10.0,10.0,10.0,10.0,N,0\n"));
    service.Stop();
    QVERIFY(ReadAll(logPath).endsWith(" *****\n\n"));
    QCOMPARE(ReadAll(logPath).count("***** Logging Stopped "), 1);
    QCOMPARE(pipe.Read().count("<3>"), 1);
}

QTEST_GUILESS_MAIN(TestServiceLogging)
#include "tst_service_logging.moc"
