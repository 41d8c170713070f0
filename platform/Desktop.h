#pragma once
#include <QString>

namespace platform {

// Hand-offs to the desktop: browser, mail program, default applications, file manager.
// Failures are reported as false and never shown; callers may ignore them.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Opens a web or mailto: address in the default program.
    virtual bool OpenUrl(const QString& url) = 0;
    // Opens a file or folder with the desktop's default application.
    virtual bool OpenPath(const QString& path) = 0;
    // Asks the file manager to show the file selected; falls back to opening its folder.
    virtual bool RevealFile(const QString& path) = 0;
};

} // namespace platform
