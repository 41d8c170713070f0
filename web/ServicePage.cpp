// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/ServicePage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace ServicePage {
namespace {

// Function-local static list that Folders() returns in place of its defaults whenever it is not
// empty; SetFolders() replaces it, and an empty list brings the defaults back.
QStringList& FolderOverride() {
    static QStringList folders;
    return folders;
}

// XDG_RUNTIME_DIR is used only when it is set and names an existing folder; otherwise the
// temporary folder is used, so a note can still be written and found when the variable is unset or
// points nowhere.
QString RuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
}

// A bare name such as "ttyUSB0" becomes "/dev/ttyUSB0", while a name with a slash is kept as
// given. Links are followed, so two names of one device give one note. For a path that does not
// exist, canonicalFilePath() is empty and the cleaned absolute path is used instead.
QString Resolved(const QString& portName) {
    QString path = portName;
    if (!QDir::isAbsolutePath(path) && !path.contains(QLatin1Char('/')))
        path = QStringLiteral("/dev/") + path;
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Signal 0 sends nothing and only checks that the process exists. EPERM means it exists but
// belongs to another user, as the system-wide unit does when a desktop user reads its note. A pid
// of 0 or less, which is what an unparsable first line gives, counts as dead.
bool Alive(qint64 pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

bool PageAddress(const QString& address) {
    return address.startsWith(QLatin1String("http://")) ||
           address.startsWith(QLatin1String("https://"));
}

} // namespace

// The file name carries the first 16 hex digits of the SHA-256 of the resolved path, so every
// spelling of one device maps to one file name.
QString NotePath(const QString& portName, const QString& folder) {
    const QByteArray hash =
        QCryptographicHash::hash(Resolved(portName).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QDir(folder.isEmpty() ? RuntimeFolder() : folder)
        .filePath(QStringLiteral("ventaro-service-%1.page").arg(QString::fromLatin1(hash)));
}

bool Write(const QString& portName, const QString& address, Unit unit) {
    // Lines: process id, page address (empty without a page), unit, port.
    const QByteArray text = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                            address.toUtf8() + '\n' + (unit == Unit::System ? "system" : "user") +
                            '\n' + portName.toUtf8() + '\n';
    const QString path = NotePath(portName);
    // QSaveFile writes to a temporary file and renames it on commit, so a reader never sees a
    // half-written note.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(text) != text.size()) {
        // After cancelWriting(), commit() discards the temporary file, and any earlier note stays
        // as it was.
        file.cancelWriting();
        file.commit();
        return false;
    }
    // The desktop user reads the note of the system-wide unit, which runs as another user.
    return file.commit() &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

void Remove(const QString& portName) {
    QFile::remove(NotePath(portName));
}

Unit ThisUnit() {
    return qEnvironmentVariable("VENTARO_UNIT") == QLatin1String("system") ? Unit::System
                                                                           : Unit::User;
}

QString StopCommand(Unit unit) {
    return unit == Unit::System ? QStringLiteral("sudo systemctl stop ventaro")
                                : QStringLiteral("systemctl --user stop ventaro");
}

// An override, when set, wins. Otherwise the runtime folder comes first and the system folder is
// added only when the runtime folder is not already it (by canonical path), so one note is not
// read twice.
QStringList Folders() {
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    QStringList folders{RuntimeFolder()};
    const QString system = QString::fromLatin1(SystemFolder);
    if (QFileInfo(folders.first()).canonicalFilePath() != system)
        folders << system;
    return folders;
}

void SetFolders(const QStringList& folders) {
    FolderOverride() = folders;
}

Note FindNote(const QString& portName, const QStringList& folders) {
    for (const QString& folder : folders) {
        QFile file(NotePath(portName, folder));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Only the first 4096 bytes are read. A note of just "123\n" splits into "123" and "", so
        // it passes the two-line check with an empty address.
        const QList<QByteArray> lines = file.read(4096).split('\n');
        Note note;
        note.pid = lines.value(0).trimmed().toLongLong();
        // Folders with no readable note, a note of fewer than two lines, or a dead process are
        // skipped, and the next folder is tried.
        if (lines.size() < 2 || !Alive(note.pid))
            continue;
        const QString address = QString::fromUtf8(lines[1].trimmed());
        note.address = PageAddress(address) ? address : QString();
        // A note without a unit line comes from the per-user service.
        note.unit = lines.value(2).trimmed() == "system" ? Unit::System : Unit::User;
        // A missing port line gives an empty port.
        note.port = QString::fromUtf8(lines.value(3).trimmed());
        return note;
    }
    // A default Note has pid 0, so Found() is false.
    return {};
}

QString Find(const QString& portName) {
    return FindNote(portName).address;
}

} // namespace ServicePage
