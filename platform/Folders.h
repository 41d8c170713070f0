// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

namespace platform {

// The folders the program reads and writes. All paths are absolute, without a trailing slash.
class Folders {
public:
    virtual ~Folders() = default;
    virtual QString Preferences() const = 0; // $XDG_CONFIG_HOME
    virtual QString Documents() const = 0;
    virtual QString Desktop() const = 0;
    virtual QString Application() const = 0; // the folder holding the executable
    virtual QString Resources() const = 0;   // artwork beside the program or installed
    virtual QString Data() const = 0;        // $XDG_DATA_HOME: the wind history
};

// The real folders, from QStandardPaths and the executable's location.
class StandardFolders : public Folders {
public:
    QString Preferences() const override;
    QString Documents() const override;
    QString Desktop() const override;
    QString Application() const override;
    QString Resources() const override;
    QString Data() const override;
};

} // namespace platform
