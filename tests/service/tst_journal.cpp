// SPDX-License-Identifier: GPL-3.0-or-later
// The service's journal lines: the priority prefix, one line per message whatever the text
// holds, Qt's own messages and the message boxes of the program routed through it.
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "service/JournalDialogs.h"
#include "service/JournalSink.h"

#include <QBuffer>
#include <QScopeGuard>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The device and inode of `fd` as systemd writes them into JOURNAL_STREAM.
QByteArray StreamName(int fd) {
    struct stat status {};
    // On failure the name is empty.
    if (::fstat(fd, &status) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(status.st_dev)) + ':' +
           QByteArray::number(qulonglong(status.st_ino));
}

// A pipe whose write end the sink writes to; Read() takes what has arrived. Unless asked
// otherwise it is the journal's stream, named in JOURNAL_STREAM as systemd names the stream it
// hands a service.
class Pipe {
public:
    // Naming the pipe writes JOURNAL_STREAM into the process environment and leaves it there, so
    // later sinks see this pipe's name until something replaces it.
    explicit Pipe(bool journal = true) {
        // O_NONBLOCK lets Read stop once the pipe is empty instead of waiting for a writer;
        // O_CLOEXEC keeps both ends out of child processes.
        ok = ::pipe2(pFds, O_NONBLOCK | O_CLOEXEC) == 0;
        if (ok && journal)
            qputenv("JOURNAL_STREAM", StreamName(pFds[1]));
    }
    ~Pipe() {
        ::close(pFds[0]);
        ::close(pFds[1]);
    }
    int WriteEnd() const { return pFds[1]; }
    // Reads until read returns 0 or fails, which on the empty non-blocking pipe happens at once,
    // so it returns everything written so far.
    QByteArray Read() const {
        QByteArray all;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(pFds[0], buffer, sizeof buffer)) > 0)
            all.append(buffer, n);
        return all;
    }
    bool ok = false;

private:
    // -1 until pipe2 succeeds; ok tells the tests whether these are real descriptors.
    int pFds[2] = {-1, -1};
};

} // namespace

class TestJournal : public QObject {
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void longTextIsCut();
    void prefixOnlyWhenTheJournalReads_data();
    void prefixOnlyWhenTheJournalReads();
    void onATerminalTheLinesArePlain();
    void qtMessagesCarryTheirPriority();
    void qtsOwnRemarksAreNotices();
    void messageBoxesBecomeErrorLines();
    void questionsAreAnsweredWithCancel();
};

// The prefixes are the syslog priority numbers, 3 for error, 4 for warning and 6 for info, in
// angle brackets at the start of the line.
void TestJournal::format_data() {
    QTest::addColumn<int>("priority");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("error") << int(JournalSink::Error)
                           << "Connection Failed: Serial Port could not be opened."
                           << QByteArray(
                                  "<3>Connection Failed: Serial Port could not be opened.\n");
    QTest::newRow("warning") << int(JournalSink::Warning) << "Connection Lost"
                             << QByteArray("<4>Connection Lost\n");
    QTest::newRow("info") << int(JournalSink::Info) << "started" << QByteArray("<6>started\n");
    QTest::newRow("multi-line message joined with spaces")
        << int(JournalSink::Error) << "Connection timed out.\nPlease check your Preferences."
        << QByteArray("<3>Connection timed out. Please check your Preferences.\n");
    // A run of line breaks, blank lines and CR included, collapses to a single space.
    QTest::newRow("blank lines and CR LF make one space")
        << int(JournalSink::Error) << "Unit test failure.\r\n\r\nExpected: a"
        << QByteArray("<3>Unit test failure. Expected: a\n");
    QTest::newRow("trailing line end dropped") << int(JournalSink::Info) << "done\n"
                                               << QByteArray("<6>done\n");
    // Escape, DEL and the other control characters become spaces, so "<0>" stays inside the same
    // line and cannot open a new entry at priority 0.
    QTest::newRow("control characters cannot forge an entry")
        << int(JournalSink::Info) << QString::fromLatin1("a\x1b[31mb\x7f\x01") + "\n<0>x"
        << QByteArray("<6>a [31mb  <0>x\n");
    // The degree sign is written as its two UTF-8 bytes.
    QTest::newRow("UTF-8 kept") << int(JournalSink::Info) << QString::fromUtf8("12° N/NE")
                                << QByteArray("<6>12\xc2\xb0 N/NE\n");
    // Empty text still gives a prefixed, terminated line.
    QTest::newRow("empty text") << int(JournalSink::Warning) << "" << QByteArray("<4>\n");
}

void TestJournal::format() {
    QFETCH(int, priority);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    // Format is checked on its own first, so a mismatch below points at writing, not formatting.
    QCOMPARE(JournalSink::Format(JournalSink::Priority(priority), text), expected);

    // Written as formatted, in one piece.
    Pipe pipe;
    QVERIFY(pipe.ok);
    // The Pipe constructor has just named this pipe in JOURNAL_STREAM, so this sink prefixes its
    // lines.
    JournalSink sink(pipe.WriteEnd());
    sink.Write(JournalSink::Priority(priority), text);
    QCOMPARE(pipe.Read(), expected);
}

void TestJournal::longTextIsCut() {
    // A text from a damaged file or a wild board cannot make a line without end.
    const QByteArray line = JournalSink::Format(JournalSink::Error, QString(100000, QChar('x')));
    // "<3>", MaxChars kept characters, "..." and the newline; every character is 'x', so each
    // takes one byte.
    QCOMPARE(line.size(), 3 + JournalSink::MaxChars + 3 + 1);
    QVERIFY(line.endsWith("xxx...\n"));
    // Exactly one newline, the one at the end.
    QCOMPARE(line.count('\n'), 1);
}

void TestJournal::prefixOnlyWhenTheJournalReads_data() {
    QTest::addColumn<QString>("named"); // what JOURNAL_STREAM names
    QTest::addColumn<QByteArray>("expected");
    // The prefix is written only when JOURNAL_STREAM names the very descriptor the sink writes to;
    // another stream's name, no variable, or a name that does not parse gives plain lines.
    QTest::newRow("the journal's stream") << "this" << QByteArray("<4>Connection Lost\n");
    QTest::newRow("no JOURNAL_STREAM") << "unset" << QByteArray("Connection Lost\n");
    QTest::newRow("another stream is the journal's") << "other" << QByteArray("Connection Lost\n");
    QTest::newRow("JOURNAL_STREAM garbled") << "garbled" << QByteArray("Connection Lost\n");
}

void TestJournal::prefixOnlyWhenTheJournalReads() {
    QFETCH(QString, named);
    QFETCH(QByteArray, expected);
    // JOURNAL_STREAM is process-wide; the guard puts the saved value back however the test ends.
    const QByteArray saved = qgetenv("JOURNAL_STREAM");
    const auto restore = qScopeGuard([&] { qputenv("JOURNAL_STREAM", saved); });
    // Both pipes are made without touching the variable, so only the branch below decides what it
    // names.
    Pipe pipe(false);
    Pipe other(false);
    QVERIFY(pipe.ok && other.ok);
    // In the garbled case a leading colon and a trailing letter spoil an otherwise correct device
    // and inode.
    if (named == QLatin1String("this"))
        qputenv("JOURNAL_STREAM", StreamName(pipe.WriteEnd()));
    else if (named == QLatin1String("other"))
        qputenv("JOURNAL_STREAM", StreamName(other.WriteEnd()));
    else if (named == QLatin1String("garbled"))
        qputenv("JOURNAL_STREAM", ":" + StreamName(pipe.WriteEnd()) + "x");
    else
        qunsetenv("JOURNAL_STREAM");
    // The sink is made only after the variable holds the row's value.
    JournalSink sink(pipe.WriteEnd());
    sink.Write(JournalSink::Warning, QStringLiteral("Connection Lost"));
    QCOMPARE(pipe.Read(), expected);
}

void TestJournal::onATerminalTheLinesArePlain() {
    // A terminal is never the journal, even when the variable was inherited from a unit.
    int master = -1;
    int slave = -1;
    // openpty gives a terminal pair; the sink is put on the slave end.
    QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // Declared before restore, so it runs after it at scope exit; both run whatever the test's
    // outcome.
    const auto close = qScopeGuard([&] {
        ::close(master);
        ::close(slave);
    });
    const QByteArray saved = qgetenv("JOURNAL_STREAM");
    const auto restore = qScopeGuard([&] { qputenv("JOURNAL_STREAM", saved); });
    // Sets JOURNAL_STREAM to this pipe, so the variable is present while the terminal's sink is
    // made.
    Pipe journal;
    QVERIFY(journal.ok);
    // Prefixed() reports the sink's choice without writing anything.
    QVERIFY(!JournalSink(slave).Prefixed());
    QVERIFY(JournalSink(journal.WriteEnd()).Prefixed());
}

void TestJournal::qtMessagesCarryTheirPriority() {
    Pipe pipe;
    QVERIFY(pipe.ok);
    {
        JournalSink sink(pipe.WriteEnd());
        // Routes qWarning, qCritical and qInfo through the sink, at priorities 4, 3 and 6.
        sink.InstallMessageHandler();
        qWarning("a warning");
        // Multi-line Qt messages are joined like any other text.
        qCritical("a failure\non two lines");
        qInfo("some news");
    }
    // The handler goes with the sink.
    QTest::ignoreMessage(QtWarningMsg, "after the sink");
    qWarning("after the sink");
    QCOMPARE(pipe.Read(), QByteArray("<4>a warning\n<3>a failure on two lines\n<6>some news\n"));
}

void TestJournal::qtsOwnRemarksAreNotices() {
    Pipe pipe;
    QVERIFY(pipe.ok);
    {
        JournalSink sink(pipe.WriteEnd());
        sink.InstallMessageHandler();
        // A real remark of Qt's own: reading a device that is not open.
        QBuffer closed;
        QCOMPARE(closed.read(1), QByteArray());
        qWarning("the program's own warning");
    }
    const QByteArray said = pipe.Read();
    // Only the first and the last line are pinned; the whole text is printed on failure.
    QVERIFY2(said.startsWith("<5>Qt library: QIODevice::read (QBuffer): device not open\n"),
             said.constData());
    QVERIFY2(said.endsWith("<4>the program's own warning\n"), said.constData());
}

void TestJournal::messageBoxesBecomeErrorLines() {
    Pipe pipe;
    QVERIFY(pipe.ok);
    JournalSink sink(pipe.WriteEnd());
    JournalDialogs dialogs(sink);
    // Until the end of the test platform::dialogs() returns these dialogs, so message boxes
    // anywhere in the program end up in the sink.
    platform::ScopedDialogs scoped(&dialogs);

    platform::dialogs().Message(
        QStringLiteral("Connection timed out.\nPlease check your Preferences."));
    // The store's own message for a missing key goes the same way.
    PrefsModule::Init(QStringLiteral("none.txt"), 1);
    // A key missing from the store gives empty text and raises the store's message box, which
    // becomes the second error line.
    QCOMPARE(PrefsModule::detail::GetText(QStringLiteral("NoSuchKey:")), QString());
    // Lines arrive in call order, both at priority 3 with line breaks joined.
    QCOMPARE(pipe.Read(), QByteArray("<3>Connection timed out. Please check your Preferences.\n"
                                     "<3>Prefs Item not found!\n"));
}

void TestJournal::questionsAreAnsweredWithCancel() {
    Pipe pipe;
    QVERIFY(pipe.ok);
    JournalSink sink(pipe.WriteEnd());
    JournalDialogs dialogs(sink);
    // With no one to ask, AskAction returns false, as if Cancel were chosen, and logs a warning
    // naming that answer.
    QVERIFY(!dialogs.AskAction(QStringLiteral("Download the update?"),
                               QStringLiteral("Version 2.0 is out."), QStringLiteral("Download"),
                               QStringLiteral("Cancel")));
    // SaveFile returns an empty path, the cancelled result, and logs a warning with the dialog's
    // title.
    QCOMPARE(dialogs.SaveFile(QStringLiteral("/tmp"), QStringLiteral("Save the log as"),
                              QStringLiteral("WindData.csv")),
             QString());
    QCOMPARE(pipe.Read(),
             QByteArray("<4>Download the update? Version 2.0 is out. (answered \"Cancel\": no one "
                        "to ask)\n<4>Save the log as (cancelled: no file dialog without a "
                        "display)\n"));
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
