// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/JournalSink.h"

#include <QRegularExpression>
#include <QtGlobal>

#include <cerrno>
#include <unistd.h>

namespace {

const JournalSink* gHandlerSink = nullptr;

JournalSink::Priority PriorityOf(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return JournalSink::Debug;
    case QtInfoMsg:
        return JournalSink::Info;
    case QtWarningMsg:
        return JournalSink::Warning;
    case QtCriticalMsg:
    case QtFatalMsg:
        return JournalSink::Error;
    }
    return JournalSink::Warning;
}

// A message from inside Qt rather than from the program: a "qt.*" category, or Qt's own
// "QClass::function ..." wording (QIODevice::seek (QFile, "/dev/full"): ...).
bool FromQt(const QMessageLogContext& context, const QString& text) {
    if (context.category && qstrncmp(context.category, "qt.", 3) == 0)
        return true;
    static const QRegularExpression qtWording(QStringLiteral("^Q[A-Za-z]+(::[A-Za-z_~]+)?[ :(]"));
    return qtWording.match(text).hasMatch();
}

void HandleQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!gHandlerSink)
        return;
    // Qt's own remarks come beside the program's own message about the same trouble (a log
    // that cannot be written is told in the program's words): they are kept for whoever
    // digs, as notices, and say where they come from. Qt's critical messages stay errors.
    if (FromQt(context, text)) {
        const JournalSink::Priority priority = type == QtCriticalMsg || type == QtFatalMsg
                                                   ? JournalSink::Error
                                               : type == QtDebugMsg ? JournalSink::Debug
                                                                    : JournalSink::Notice;
        gHandlerSink->Write(priority, QStringLiteral("Qt library: ") + text);
        return;
    }
    gHandlerSink->Write(PriorityOf(type), text);
}

} // namespace

JournalSink::~JournalSink() {
    if (pHandlerInstalled && gHandlerSink == this) {
        qInstallMessageHandler(pPreviousHandler);
        gHandlerSink = nullptr;
    }
}

QByteArray JournalSink::Format(Priority priority, const QString& text) {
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
    QByteArray bytes = '<' + QByteArray::number(int(priority)) + '>';
    bytes += line.toUtf8();
    bytes += '\n';
    return bytes;
}

void JournalSink::Write(Priority priority, const QString& text) const {
    // One write per line: lines from several sources never interleave within a line.
    const QByteArray bytes = Format(priority, text);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(pFd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // nowhere to report it; the service goes on
        done += n;
    }
}

void JournalSink::InstallMessageHandler() {
    gHandlerSink = this;
    pHandlerInstalled = true;
    pPreviousHandler = qInstallMessageHandler(HandleQtMessage);
}
