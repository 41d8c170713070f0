// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/Desktop.h"

#include <QDBusConnection>

#include <optional>

namespace platform {

// Browser, mail and default-application hand-offs through QDesktopServices; file reveal
// through the freedesktop FileManager1 D-Bus service, asked without waiting, falling back to
// opening the folder when the service answers with an error or there is no session bus.
class DesktopServices : public Desktop {
public:
    // The session bus of the desktop, looked up at each reveal.
    DesktopServices() = default;
    // Another bus (tests: a private bus, or one that is not connected).
    explicit DesktopServices(const QDBusConnection& bus) : pBus(bus) {}

    bool OpenUrl(const QString& url) override;
    bool OpenPath(const QString& path) override;
    void RevealFile(const QString& path, std::function<void(bool shown)> done = {}) override;

private:
    // Unset for the session bus: the installed instance lives until the very end of the
    // process and must not hold a connection past the application.
    std::optional<QDBusConnection> pBus;
};

// Installs the real dialogs and desktop hand-offs; called once by the executable.
void InstallDesktopFacilities();

} // namespace platform
