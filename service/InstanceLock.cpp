// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/InstanceLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

InstanceLock::InstanceLock(const QString& folder) : pFolder(folder) {
    if (pFolder.isEmpty()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        pFolder = !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
    }
}

InstanceLock::~InstanceLock() = default;

QString InstanceLock::ResolvedPath(const QString& resource) {
    QString path = resource;
    if (!QDir::isAbsolutePath(path) && !path.contains(QLatin1Char('/')))
        path = QStringLiteral("/dev/") + path;
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath(); // empty while the file does not exist
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString InstanceLock::LockPath(const QString& resource) const {
    const QByteArray hash =
        QCryptographicHash::hash(ResolvedPath(resource).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QDir(pFolder).filePath(
        QStringLiteral("ventaro-service-%1.lock").arg(QString::fromLatin1(hash)));
}

bool InstanceLock::Take(const QString& what, const QString& resource, QString* error) {
    const QString path = LockPath(resource);
    auto lock = std::make_unique<QLockFile>(path);
    // Only a dead holder makes a lock stale, however old it is: a service runs for months.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        pLocks.push_back(std::move(lock));
        return true;
    }
    const QString name = ResolvedPath(resource);
    if (lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString application;
        lock->getLockInfo(&pid, &host, &application);
        *error = QStringLiteral("Another ventaro-service (process %1) already uses the %2 \"%3\"; "
                                "this one stops.")
                     .arg(pid)
                     .arg(what, name);
    } else {
        *error = QStringLiteral("Cannot make the lock file \"%1\" for the %2 \"%3\".")
                     .arg(path, what, name);
    }
    return false;
}
