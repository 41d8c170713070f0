// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder made unwritable for the test's process (and its children) while in scope.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes a folder unwritable for this process: no new file can be made in it, and none renamed
// over its entries. Mode 0555 binds ordinary users; root ignores modes, so the folder is also
// marked immutable where the file system and the process's capabilities allow. Undone when it
// goes out of scope. `ok` says whether writing into the folder really fails.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const QString& folder) : pPath(QFile::encodeName(folder)) {
        ::chmod(pPath.constData(), 0555);
        if (!Binding())
            pImmutable = SetImmutable(true);
        ok = Binding();
    }
    ~UnwritableFolder() {
        if (pImmutable)
            SetImmutable(false);
        ::chmod(pPath.constData(), 0755);
    }
    bool ok = false;

private:
    bool Binding() const {
        const QByteArray probe = pPath + "/.probe";
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
            return true;
        ::close(fd);
        ::unlink(probe.constData());
        return false;
    }
    bool SetImmutable(bool on) const {
        const int fd = ::open(pPath.constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray pPath;
    bool pImmutable = false;
};
