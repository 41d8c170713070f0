// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

#include <memory>
#include <vector>

class QLockFile;

// Keeps a second service off the same port or the same log file: one lock file per resource in
// the runtime folder ($XDG_RUNTIME_DIR, else the temporary folder), named after the resource's
// resolved path. A lock left by a process that has died is taken over.
class InstanceLock {
public:
    // Locks in `folder`; empty: the runtime folder.
    explicit InstanceLock(const QString& folder = QString());
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock for `resource` (a port name or a file path), described to the user as
    // `what` ("port", "wind log"). Returns false with a message in `error` when another live
    // process holds it or the lock file cannot be made.
    bool Take(const QString& what, const QString& resource, QString* error);

    // The path a resource is known by: a port name without a folder is a device in /dev;
    // links are resolved, so two names of one file give one lock.
    static QString ResolvedPath(const QString& resource);
    // The lock file's path for a resource.
    QString LockPath(const QString& resource) const;

private:
    QString pFolder;
    std::vector<std::unique_ptr<QLockFile>> pLocks;
};
