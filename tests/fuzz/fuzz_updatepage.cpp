// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary pages to the update page reader and checks what it may never do.
#include "update/UpdatePage.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QString page =
        QString::fromUtf8(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    for (const char* key : {"version", "urlmac", "name", "description"}) {
        const QString value = UpdatePage::ParseKey(QString::fromLatin1(key), page);
        if (value.size() > page.size())
            __builtin_trap();
    }
    const QString version = UpdatePage::ParseKey(QStringLiteral("version"), page);
    // The suggested name must stay one plain file name inside the chosen folder.
    const QString name = UpdatePage::SuggestedFileName(version);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QStringLiteral("..")) || !name.startsWith(QStringLiteral("Ventaro")) ||
        !name.endsWith(QStringLiteral("_Update.zip")))
        __builtin_trap();
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            __builtin_trap();
    }
    // The comparison is a total order: antisymmetric.
    const QString running = QStringLiteral("1.2.0");
    const int forward = UpdatePage::CompareVersions(running, version);
    const int backward = UpdatePage::CompareVersions(version, running);
    if ((forward < 0) != (backward > 0) || (forward == 0) != (backward == 0))
        __builtin_trap();
    return 0;
}
