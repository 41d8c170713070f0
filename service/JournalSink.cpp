// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/JournalSink.h"

#include "platform/QtMessageRoute.h"

#include <QtGlobal>

#include <sys/stat.h>

namespace {

JournalSink::Priority PriorityOf(platform::QtMessageRoute::Level level) {
    using Level = platform::QtMessageRoute::Level;
    switch (level) {
    case Level::Error:
        return JournalSink::Error;
    case Level::Warning:
        return JournalSink::Warning;
    case Level::Notice:
        return JournalSink::Notice;
    case Level::Info:
        return JournalSink::Info;
    case Level::Debug:
        return JournalSink::Debug;
    }
    return JournalSink::Warning;
}

} // namespace

JournalSink::~JournalSink() = default;

bool JournalSink::JournalReads(int fd) {
    // systemd sets JOURNAL_STREAM to "<device>:<inode>" of the stream connected to the
    // service's output and error; a child that kept the variable but writes elsewhere (a
    // terminal, a file it was redirected to) no longer matches it.
    const QByteArray named = qgetenv("JOURNAL_STREAM");
    const qsizetype colon = named.indexOf(':');
    if (colon <= 0)
        return false;
    bool deviceOk = false;
    bool inodeOk = false;
    const qulonglong device = named.left(colon).toULongLong(&deviceOk);
    const qulonglong inode = named.mid(colon + 1).toULongLong(&inodeOk);
    struct stat status {};
    if (!deviceOk || !inodeOk || ::fstat(fd, &status) != 0)
        return false;
    return qulonglong(status.st_dev) == device && qulonglong(status.st_ino) == inode;
}

QByteArray JournalSink::Format(Priority priority, const QString& text, bool prefixed) {
    // Line breaks (any run of CR and LF) join the lines with one space; other control
    // characters become spaces, so nothing a board or a file sent can start a false entry.
    QString line;
    line.reserve(qMin<qsizetype>(text.size(), MaxChars) + 3);
    bool inBreak = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            inBreak = true;
            continue;
        }
        if (inBreak) {
            if (!line.isEmpty() && !line.endsWith(QLatin1Char(' ')))
                line += QLatin1Char(' ');
            inBreak = false;
        }
        line += (c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7f
                    ? QLatin1Char(' ')
                    : c;
        if (line.size() >= MaxChars) {
            line += QLatin1String("...");
            break;
        }
    }
    QByteArray bytes = prefixed ? '<' + QByteArray::number(int(priority)) + '>' : QByteArray();
    bytes += line.toUtf8();
    bytes += '\n';
    return bytes;
}

void JournalSink::Write(Priority priority, const QString& text) const {
    // One write per message: lines from several sources never interleave within a message.
    platform::QtMessageRoute::WriteWhole(pFd, Format(priority, text, pPrefixed));
}

void JournalSink::InstallMessageHandler() {
    // Qt's own remarks come beside the program's own message about the same trouble (a log
    // that cannot be written is told in the program's words): they are kept for whoever digs,
    // as notices, and say where they come from.
    pRoute = std::make_unique<platform::QtMessageRoute>(
        [this](platform::QtMessageRoute::Level level, const QString& text) {
            Write(PriorityOf(level), text);
        });
}
