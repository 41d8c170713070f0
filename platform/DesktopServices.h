#pragma once
#include "platform/Desktop.h"

namespace platform {

// Browser, mail and default-application hand-offs through QDesktopServices; file reveal
// through the freedesktop FileManager1 D-Bus service, falling back to opening the folder.
class DesktopServices : public Desktop {
public:
    bool OpenUrl(const QString& url) override;
    bool OpenPath(const QString& path) override;
    bool RevealFile(const QString& path) override;
};

// Installs the real dialogs and desktop hand-offs; called once by the executable.
void InstallDesktopFacilities();

} // namespace platform
