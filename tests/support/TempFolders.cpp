// SPDX-License-Identifier: GPL-3.0-or-later
#include "TempFolders.h"

#include <QDir>

TempFolders::TempFolders() {
    QDir root(pDir.path());
    for (const char* sub : {"config", "Documents", "Desktop", "app/resources"})
        root.mkpath(QString::fromLatin1(sub));
}
