// SPDX-License-Identifier: GPL-3.0-or-later
#include "logging/WindLogFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WindLogFile {
namespace {

void Say(QString* why, const QString& text) {
    if (why)
        *why = text;
}

QString ErrorText(int error) {
    if (error == ENOENT)
        return QStringLiteral("the file or its folder does not exist");
    if (error == ENXIO || error == EISDIR)
        return QStringLiteral("it is not a regular file");
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens the log for appending without ever waiting: O_NONBLOCK makes a pipe without a reader
// fail at once (and a pipe with one open), and what was opened is checked to be a regular file
// before a byte is written. Returns the descriptor, or -1 with the reason.
int OpenForAppend(const QString& path, int extraFlags, QString* why) {
    if (path.isEmpty()) {
        Say(why, QStringLiteral("no log file is chosen"));
        return -1;
    }
    const QByteArray name = QFile::encodeName(path);
    const int fd =
        ::open(name.constData(),
               O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | extraFlags, 0644);
    if (fd < 0) {
        Say(why, ErrorText(errno));
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        Say(why, QStringLiteral("it is not a regular file"));
        return -1;
    }
    return fd;
}

} // namespace

bool EnsureExists(const QString& path, QString* why) {
    if (path.isEmpty()) {
        Say(why, QStringLiteral("no log file is chosen"));
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) == 0) {
        if (S_ISREG(info.st_mode))
            return true;
        Say(why, QStringLiteral("it is not a regular file"));
        return false;
    }
    // O_EXCL: never truncate a file that appeared between the look and the open, and never
    // open anything that is already there (a pipe made meanwhile included).
    const int fd = OpenForAppend(path, O_CREAT | O_EXCL, why);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // Made by someone else in between: fine when it is a regular file.
    if (::stat(name.constData(), &info) == 0 && S_ISREG(info.st_mode))
        return true;
    return false;
}

bool Append(const QString& path, const QString& text, QString* why) {
    // No O_CREAT: a write never creates the file (only the start of a logging run does). One
    // write() per text: what it returns is what reached the file.
    const int fd = OpenForAppend(path, 0, why);
    if (fd < 0)
        return false;
    const QByteArray bytes = text.toUtf8();
    const ssize_t written = bytes.isEmpty() ? 0 : ::write(fd, bytes.constData(), bytes.size());
    const int error = errno;
    if (written == bytes.size()) {
        ::close(fd);
        return true;
    }
    if (written < 0) {
        Say(why, ErrorText(error));
    } else {
        // A short write (disk full, file size limit) leaves part of a line at the end of the
        // file; cut exactly those bytes off again so the log keeps only whole lines.
        struct stat info {};
        if (written > 0 && ::fstat(fd, &info) == 0 && info.st_size >= written &&
            ::ftruncate(fd, info.st_size - written) != 0) {
            // Nothing more can be done; the failure is reported all the same.
        }
        Say(why, QStringLiteral("the disk is full"));
    }
    ::close(fd);
    return false;
}

} // namespace WindLogFile
