#include "logging/WindLogFile.h"

#include <QFile>
#include <QFileInfo>

namespace WindLogFile {

bool EnsureExists(const QString& path) {
    if (path.isEmpty())
        return false;
    if (!QFileInfo::exists(path)) {
        // NewOnly: never truncate a file that appeared between the check and the open.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.close();
    }
    return QFileInfo::exists(path);
}

bool Append(const QString& path, const QString& text) {
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    QFile file(path);
    // ExistingOnly: a write never creates the file (only the start of a logging run does).
    // Unbuffered: the result of write() is what reached the file, not what reached a buffer
    // that might fail to flush later.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly |
                   QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = text.toUtf8();
    const qint64 written = file.write(bytes);
    if (written == bytes.size() && file.error() == QFileDevice::NoError) {
        file.close();
        return true;
    }
    // A short write (disk full, file size limit) leaves part of a line at the end of the
    // file; cut exactly those bytes off again so the log keeps only whole lines. Devices and
    // special files may refuse: the failure is reported all the same.
    if (written > 0 && QFileInfo(path).isFile())
        file.resize(file.size() - written);
    file.close();
    return false;
}

} // namespace WindLogFile
