// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeviceLink.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

QString SystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool DeviceLink::Make(const QString& path, const QString& device, QString* error) {
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isSymLink()) {
        *error = QStringLiteral("%1 exists and is not a symlink; not replacing it").arg(path);
        return false;
    }
    const QByteArray finalName = QFile::encodeName(path);
    const QByteArray temporary = finalName + ".tmp-" + QByteArray::number(qint64(::getpid()));
    ::unlink(temporary.constData());
    if (::symlink(QFile::encodeName(device).constData(), temporary.constData()) != 0) {
        *error = QStringLiteral("cannot make the link %1: %2").arg(path, SystemError());
        return false;
    }
    if (::rename(temporary.constData(), finalName.constData()) != 0) {
        *error = QStringLiteral("cannot make the link %1: %2").arg(path, SystemError());
        ::unlink(temporary.constData());
        return false;
    }
    pLinkPath = path;
    pTarget = device;
    return true;
}

void DeviceLink::Remove() {
    if (pLinkPath.isEmpty())
        return;
    const QByteArray name = QFile::encodeName(pLinkPath);
    char pointsAt[4096];
    const ssize_t n = ::readlink(name.constData(), pointsAt, sizeof pointsAt);
    if (n > 0 && QByteArray(pointsAt, qsizetype(n)) == QFile::encodeName(pTarget))
        ::unlink(name.constData());
    pLinkPath.clear();
}
