// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

// How the window finds a ventaro-service that holds its board: while the service runs it keeps
// a small note in its runtime folder ($XDG_RUNTIME_DIR, else the temporary folder), named
// after the board's resolved device path, with its process id, the page's address when the
// page is served (never the token), which unit runs it and the board's port; it removes the
// note when it stops. A note whose process is gone is ignored. The window looks in its own
// runtime folder (a per-user service) and in the system-wide unit's (/run/ventaro).
namespace ServicePage {

enum class Unit { User, System };

// The runtime folder of the system-wide unit (its RuntimeDirectory, readable by all).
inline constexpr char SystemFolder[] = "/run/ventaro";

struct Note {
    qint64 pid = 0;
    QString address; // the page's address; empty when no page is served
    Unit unit = Unit::User;
    QString port;
    bool Found() const { return pid > 0; }
};

// The unit this process runs under: the system-wide unit sets VENTARO_UNIT=system.
Unit ThisUnit();
// The command that stops the service of `unit`.
QString StopCommand(Unit unit);

// The note's path for a serial port (a device path, or a name under /dev) in `folder`, by
// default this process's runtime folder.
QString NotePath(const QString& portName, const QString& folder = QString());
// Writes the note for `portName` (readable by every user: it holds no secret); false when it
// cannot be written.
bool Write(const QString& portName, const QString& address, Unit unit = ThisUnit());
void Remove(const QString& portName);

// The folders a window looks in, in order: its runtime folder, then SystemFolder.
QStringList Folders();
// Replaces Folders() (tests point it at temporary folders); an empty list restores it.
void SetFolders(const QStringList& folders);

// The note of a live service holding `portName`, from the first of `folders` that has one.
Note FindNote(const QString& portName, const QStringList& folders = Folders());
// The address of the page served by a live service holding `portName`; empty when none.
QString Find(const QString& portName);

} // namespace ServicePage
