// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/QtMessageRoute.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

// The service's output: one line per message on the error output, each starting with the
// sd-daemon priority prefix ("<3>" error, "<4>" warning, "<6>" info) that the journal turns into
// a priority `journalctl -p` can filter. Multi-line texts become one line, so a message is one
// journal entry; a very long text is cut. QtCore only.
class JournalSink {
public:
    enum Priority { Error = 3, Warning = 4, Notice = 5, Info = 6, Debug = 7 };

    // The longest text written, in characters; the rest is cut and marked with "...".
    static constexpr int MaxChars = 4000;

    // Writes to the file descriptor `fd` (2, the error output, unless a test gives another).
    explicit JournalSink(int fd = 2) : pFd(fd) {}
    ~JournalSink();
    JournalSink(const JournalSink&) = delete;
    JournalSink& operator=(const JournalSink&) = delete;

    void Write(Priority priority, const QString& text) const;
    // The bytes written for one message: prefix, text on one line, line feed.
    static QByteArray Format(Priority priority, const QString& text);

    // Routes Qt's own messages (qWarning and the like) through this sink, with the matching
    // priority, until the sink is destroyed, which puts back the handler it replaced.
    void InstallMessageHandler();

private:
    int pFd;
    std::unique_ptr<platform::QtMessageRoute> pRoute;
};
