// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// The vendor's addresses, in one place. Tests pass their own base addresses where they need a
// server.
namespace Vendor {
inline QString WebSiteName() {
    return QStringLiteral("www.morvath.example");
}
inline QString HomePage() {
    return QStringLiteral("http://www.morvath.example/");
}
inline QString SupportEmail() {
    return QStringLiteral("support@morvath.example");
}
// Base address of the update page ("/autoupdate.html") and the firmware page ("/updates.html").
inline QString UpdateHost() {
    return QStringLiteral("http://www.morvath.example");
}
// Shown in the firmware message: host name and path, without the scheme.
inline QString FirmwarePage() {
    return WebSiteName() + QStringLiteral("/updates.html");
}
inline QString DefaultPostUrl() {
    return QStringLiteral("http://www.morvath.example/ventaro/log.php");
}
inline QString DefaultLiveDisplayUrl() {
    return QStringLiteral("http://www.morvath.example/ventaro/live.php");
}
inline QString AuthorCredit() {
    return QStringLiteral("by Morvath Instruments");
}
} // namespace Vendor
