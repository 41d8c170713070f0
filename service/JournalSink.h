// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/QtMessageRoute.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

// The service's output: one line per message on the error output. When the journal reads that
// output (systemd names the stream it hands over in JOURNAL_STREAM, as "device:inode"), each
// line starts with the sd-daemon priority prefix ("<3>" error, "<4>" warning, "<6>" info) that
// the journal turns into a priority `journalctl -p` can filter; on a terminal, a pipe or a file
// the lines are plain. Multi-line texts become one line, so a message is one journal entry; a
// very long text is cut. QtCore only.
class JournalSink {
public:
    enum Priority { Error = 3, Warning = 4, Notice = 5, Info = 6, Debug = 7 };

    // The longest text written, in characters; the rest is cut and marked with "...".
    static constexpr int MaxChars = 4000;

    // Writes to the file descriptor `fd` (2, the error output, unless a test gives another),
    // with the priority prefixes when the journal reads `fd`.
    explicit JournalSink(int fd = 2) : pFd(fd), pPrefixed(JournalReads(fd)) {}
    ~JournalSink();
    JournalSink(const JournalSink&) = delete;
    JournalSink& operator=(const JournalSink&) = delete;

    void Write(Priority priority, const QString& text) const;
    // The bytes written for one message: prefix (when `prefixed`), text on one line, line feed.
    static QByteArray Format(Priority priority, const QString& text, bool prefixed = true);
    // Whether the journal reads `fd`: JOURNAL_STREAM names the device and inode of the very
    // stream `fd` is.
    static bool JournalReads(int fd);
    bool Prefixed() const { return pPrefixed; }

    // Routes Qt's own messages (qWarning and the like) through this sink, with the matching
    // priority, until the sink is destroyed, which puts back the handler it replaced.
    void InstallMessageHandler();

private:
    int pFd;
    bool pPrefixed;
    std::unique_ptr<platform::QtMessageRoute> pRoute;
};
