// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/ServicePage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <csignal>
#include <sys/types.h>

namespace ServicePage {
namespace {

QString RuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
}

QString Resolved(const QString& portName) {
    QString path = portName;
    if (!QDir::isAbsolutePath(path) && !path.contains(QLatin1Char('/')))
        path = QStringLiteral("/dev/") + path;
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool Alive(qint64 pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

QString NotePath(const QString& portName) {
    const QByteArray hash =
        QCryptographicHash::hash(Resolved(portName).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return QDir(RuntimeFolder())
        .filePath(QStringLiteral("ventaro-service-%1.page").arg(QString::fromLatin1(hash)));
}

bool Write(const QString& portName, const QString& address) {
    QSaveFile file(NotePath(portName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n' + address.toUtf8() +
               '\n');
    return file.commit();
}

void Remove(const QString& portName) {
    QFile::remove(NotePath(portName));
}

QString Find(const QString& portName) {
    QFile file(NotePath(portName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.read(4096).split('\n');
    if (lines.size() < 2 || !Alive(lines[0].trimmed().toLongLong()))
        return {};
    const QString address = QString::fromUtf8(lines[1].trimmed());
    return address.startsWith(QLatin1String("http://")) ||
                   address.startsWith(QLatin1String("https://"))
               ? address
               : QString();
}

} // namespace ServicePage
