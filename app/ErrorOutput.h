// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/QtMessageRoute.h"

#include <QByteArray>

// The window program's error output: every Qt message, the program's own and Qt's remarks
// alike, as one line (one write) "ventaro: <level>: <text>", Qt's remarks marked
// "Qt library: ". Installed for the program's run; the previous handler comes back after.
class ErrorOutput {
public:
    // Writes to the file descriptor `fd` (2, the error output, unless a test gives another).
    explicit ErrorOutput(int fd = 2);

    // The bytes written for one message.
    static QByteArray Format(platform::QtMessageRoute::Level level, const QString& text);

private:
    void Write(platform::QtMessageRoute::Level level, const QString& text) const;

    int pFd;
    platform::QtMessageRoute pRoute;
};
