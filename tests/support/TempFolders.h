// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/Folders.h"

#include <QTemporaryDir>

// Every folder of the program inside one temporary folder, created on construction:
// config/, Documents/, Desktop/, app/ and app/resources/.
class TempFolders : public platform::Folders {
public:
    TempFolders();
    QString Preferences() const override { return Path(QStringLiteral("config")); }
    QString Documents() const override { return Path(QStringLiteral("Documents")); }
    QString Desktop() const override { return Path(QStringLiteral("Desktop")); }
    QString Application() const override { return Path(QStringLiteral("app")); }
    QString Resources() const override { return Path(QStringLiteral("app/resources")); }
    QString Data() const override { return Path(QStringLiteral("data")); }
    QString Root() const { return pDir.path(); }
    QString Path(const QString& relative) const { return pDir.filePath(relative); }

private:
    QTemporaryDir pDir;
};
