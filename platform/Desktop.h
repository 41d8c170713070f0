// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

#include <functional>

class QObject;

namespace platform {

// Hand-offs to the desktop: browser, mail program, default applications, file manager.
// Each reports whether the desktop took the request (false: no program is set up for it);
// callers tell the user with CannotOpenMessage, through OpenUrlOrSay and OpenPathOrSay.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Opens a web or mailto: address in the default program.
    virtual bool OpenUrl(const QString& url) = 0;
    // Opens a file or folder with the desktop's default application.
    virtual bool OpenPath(const QString& path) = 0;
    // Asks the file manager to show the file selected, and opens its folder instead only when
    // that request fails. The answer may come after this returns (the file manager is asked
    // without waiting): `done`, when given, then runs once with false when neither the file
    // nor its folder could be shown.
    virtual void RevealFile(const QString& path, std::function<void(bool shown)> done = {}) = 0;
};

// "Could not open <target>: no program is set up to open it."
QString CannotOpenMessage(const QString& target);

// Opens `url` or `path` through the installed desktop; when nothing opens it, says so in a
// message box over `parent` (platform::dialogs()). Returns whether it opened.
bool OpenUrlOrSay(const QString& url, QObject* parent = nullptr);
bool OpenPathOrSay(const QString& path, QObject* parent = nullptr);

} // namespace platform
