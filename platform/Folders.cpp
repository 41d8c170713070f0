// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

QString StandardFolders::Preferences() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString StandardFolders::Documents() const {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString StandardFolders::Desktop() const {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString StandardFolders::Application() const {
    return QCoreApplication::applicationDirPath();
}

QString StandardFolders::Resources() const {
    // A build tree keeps the artwork in resources/ beside the executable; an installed
    // program finds it under <prefix>/share/ventaro.
    const QString beside = QDir(Application()).filePath(QStringLiteral("resources"));
    if (QFileInfo(beside).isDir())
        return beside;
    const QString relative =
        QDir::cleanPath(QDir(Application()).filePath(QStringLiteral("../share/ventaro")));
    if (QFileInfo(relative).isDir())
        return relative;
    return QStringLiteral(VENTARO_DATA_DIR);
}

QString StandardFolders::Data() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

} // namespace platform
