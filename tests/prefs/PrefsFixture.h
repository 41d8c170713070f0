// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "RecordingDesktop.h"
#include "RecordingDialogs.h"
#include "TempFolders.h"

#include "platform/Platform.h"
#include "prefs/PrefsModule.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

// One test's world: every folder inside a fresh temporary folder, dialogs and desktop hand-offs
// recorded, and the store started afresh on "testprefs.txt".
struct PrefsFixture {
    PrefsFixture() { PrefsModule::Init(QStringLiteral("testprefs.txt"), 1); }

    QString PrefsPath() const { return QDir(folders.Preferences()).filePath("testprefs.txt"); }

    // Whether the whole file was written; the test QVERIFYs it (a QVERIFY in here would end
    // only this function, and the test would go on).
    [[nodiscard]] bool WriteFile(const QByteArray& bytes) const {
        QFile file(PrefsPath());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    }

    QByteArray ReadFile() const {
        QFile file(PrefsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Starts the store afresh and reads the file, as the next start of the program would.
    static void Reload() {
        PrefsModule::Init(QStringLiteral("testprefs.txt"), 1);
        PrefsModule::LoadPrefs();
    }

    // Every key with its value as text, in the store's order.
    static QStringList Snapshot() {
        QStringList lines;
        for (const QString& key : PrefsModule::Keys())
            lines << key + QLatin1Char('=') +
                         PrefsModule::ToText(PrefsModule::detail::GetPrefsItem(key));
        return lines;
    }

    TempFolders folders;
    RecordingDialogs dialogs;
    RecordingDesktop desktop;
    platform::ScopedFolders scopedFolders{&folders};
    platform::ScopedDialogs scopedDialogs{&dialogs};
    platform::ScopedDesktop scopedDesktop{&desktop};
};
