// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ErrorOutput.h"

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
    // One write per message: lines from several sources never interleave within a message.
    platform::QtMessageRoute::WriteWhole(pFd, Format(level, text));
}
