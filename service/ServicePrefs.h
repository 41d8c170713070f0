// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/Folders.h"

#include <QString>
#include <QStringList>

// The service's settings: the window's preferences file (or the one given on the command
// line), read once into the store over the same defaults, never written. While it lives the
// store's preferences folder is the folder of that file; the other folders stay as they were.
class ServicePrefs {
public:
    ServicePrefs();
    ~ServicePrefs();
    ServicePrefs(const ServicePrefs&) = delete;
    ServicePrefs& operator=(const ServicePrefs&) = delete;

    // The window's file: "ventaroprefs.txt" in the preferences folder in force.
    static QString DefaultPath();

    // Loads `path` (empty: DefaultPath()) into the store: the store's self-test, the
    // defaults, then the file. Returns false, with a message for the user in `error`, when the
    // file does not exist, is not a regular file, cannot be read or names no serial port.
    bool Load(const QString& path, QString* error);
    // As Load, but a file that does not exist yet gives the defaults and a file that names
    // no port is taken (for --setup, which writes it).
    bool LoadForSetup(const QString& path, QString* error) { return Read(path, true, error); }
    // What the file holds that was not taken, for the journal and --check: a line with spaces
    // instead of the tab, one sentence each.
    QStringList Warnings() const;

    // The absolute path of the file that was loaded.
    QString FilePath() const { return pPath; }
    // The saved port ("SerialPortStr:").
    QString PortName() const;
    // The station followed instead of a board: --follow's address when given, else
    // "FollowUrl:"; empty for the board.
    QString FollowUrl() const;
    void SetFollowUrl(const QString& address) { pFollowOverride = address; }
    // The wind log's path ("WindDataFilePath:").
    QString LogPath() const;
    bool AutoLogStart() const;

private:
    QString pFollowOverride;
    bool Read(const QString& path, bool newFileAllowed, QString* error);

    // The folders in force, with the preferences folder moved to the loaded file's folder.
    class ChosenFolders : public platform::Folders {
    public:
        QString Preferences() const override { return folder; }
        QString Documents() const override { return base->Documents(); }
        QString Desktop() const override { return base->Desktop(); }
        QString Application() const override { return base->Application(); }
        QString Resources() const override { return base->Resources(); }
        QString Data() const override { return base->Data(); }
        QString folder;
        platform::Folders* base = nullptr;
    };

    ChosenFolders pFolders;
    QString pPath;
    // The folders in force before Load, back in force when this object goes.
    platform::Folders* pPrevious = nullptr;
};
