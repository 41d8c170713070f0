// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// A symlink with a fixed name that points at the simulator's device, so that a port list or
// a script can name the board without knowing which /dev/pts number it got this time.
class DeviceLink {
public:
    DeviceLink() = default;
    ~DeviceLink() { Remove(); }
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Makes `linkPath` point at `target`, replacing an earlier link in one step (a host never
    // sees the name missing). Refuses to replace anything but a symlink.
    bool Make(const QString& linkPath, const QString& target, QString* error);
    // Removes the link if it still points at our device (another simulator may have taken
    // the name since).
    void Remove();

private:
    QString pLinkPath;
    QString pTarget;
};
