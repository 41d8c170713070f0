// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ErrorOutput.h"

#include <cerrno>
#include <unistd.h>

ErrorOutput::ErrorOutput(int fd)
    : pFd(fd), pRoute([this](platform::QtMessageRoute::Level level, const QString& text) {
          Write(level, text);
      }) {}

QByteArray ErrorOutput::Format(platform::QtMessageRoute::Level level, const QString& text) {
    QByteArray bytes = "ventaro: " + platform::QtMessageRoute::Word(level).toUtf8() + ": ";
    bytes += text.toUtf8();
    if (!bytes.endsWith('\n'))
        bytes += '\n';
    return bytes;
}

void ErrorOutput::Write(platform::QtMessageRoute::Level level, const QString& text) const {
    // One write per message: lines from several threads never interleave within a message.
    const QByteArray bytes = Format(level, text);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(pFd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // nowhere to report it
        done += n;
    }
}
