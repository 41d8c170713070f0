// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Desktop.h"

#include "platform/Platform.h"

namespace platform {

QString CannotOpenMessage(const QString& target) {
    return QStringLiteral("Could not open ") + target +
           QStringLiteral(": no program is set up to open it.");
}

bool OpenUrlOrSay(const QString& url, QObject* parent) {
    if (desktop().OpenUrl(url))
        return true;
    dialogs().Message(CannotOpenMessage(url), parent);
    return false;
}

bool OpenPathOrSay(const QString& path, QObject* parent) {
    if (desktop().OpenPath(path))
        return true;
    dialogs().Message(CannotOpenMessage(path), parent);
    return false;
}

} // namespace platform
