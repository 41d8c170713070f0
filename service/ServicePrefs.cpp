// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/ServicePrefs.h"

#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "station/StationStartup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kFileName = StationStartup::PrefsFileName;

} // namespace

ServicePrefs::ServicePrefs() = default;

ServicePrefs::~ServicePrefs() {
    if (pPrevious)
        platform::SetFolders(pPrevious);
}

QString ServicePrefs::DefaultPath() {
    return QDir(platform::folders().Preferences()).filePath(kFileName);
}

bool ServicePrefs::Load(const QString& path, QString* error) {
    if (!Read(path, false, error))
        return false;
    if (PortName().trimmed().isEmpty() && FollowUrl().isEmpty()) {
        *error = QStringLiteral("The preferences file \"%1\" names no serial port "
                                "(\"SerialPortStr:\"). Choose the board's port in Ventaro's "
                                "Preferences window first, or run ventaro-service --setup.")
                     .arg(pPath);
        return false;
    }
    return true;
}

QString ServicePrefs::FollowUrl() const {
    return (pFollowOverride.isEmpty() ? settings::FollowUrl.Text() : pFollowOverride).trimmed();
}

bool ServicePrefs::Read(const QString& path, bool newFileAllowed, QString* error) {
    const QString chosen = path.isEmpty() ? DefaultPath() : path;
    const QFileInfo info(chosen);
    pPath = info.absoluteFilePath();
    const QString quoted = QStringLiteral("\"%1\"").arg(pPath);
    if (!info.exists() && !newFileAllowed) {
        *error = QStringLiteral("The preferences file %1 does not exist.").arg(quoted);
        if (path.isEmpty())
            *error += QStringLiteral(" Set Ventaro up in its window first, or with "
                                     "ventaro-service --setup, or name a file with --config "
                                     "FILE.");
        return false;
    }
    if (info.exists()) {
        // A folder, a FIFO or a device: the store would read nothing (or block), so it is
        // refused here with a reason rather than run on defaults.
        if (!info.isFile()) {
            *error = QStringLiteral("The preferences file %1 is not a regular file.").arg(quoted);
            return false;
        }
        QFile probe(pPath);
        if (!probe.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("The preferences file %1 cannot be read: %2.")
                         .arg(quoted, probe.errorString());
            return false;
        }
    }

    // The store reads the file by folder and name: the folder becomes the preferences folder
    // for the whole run.
    if (!pPrevious) {
        pPrevious = &platform::folders();
        pFolders.base = pPrevious;
    }
    pFolders.folder = info.absolutePath();
    platform::SetFolders(&pFolders);
    // As the window brings it up; the station id is made the same way (not written here).
    StationStartup::LoadPreferences(info.fileName());
    return true;
}

QStringList ServicePrefs::Warnings() const {
    QStringList warnings;
    for (const QString& line : PrefsModule::LinesWithoutTab()) {
        const bool spaced = line.contains(QLatin1Char(' '));
        warnings << QStringLiteral("The preferences file \"%1\" has a line with %2: \"%3\". "
                                   "Each line is a key, one tab, then the value; this line is "
                                   "ignored.")
                        .arg(pPath,
                             spaced ? QStringLiteral("spaces where the tab between key and "
                                                     "value belongs")
                                    : QStringLiteral("no tab between key and value"),
                             line);
    }
    for (const QString& key : PrefsModule::KeysWithBlanks())
        warnings << QStringLiteral("The preferences file \"%1\" has a line with a space around "
                                   "its key before the tab: \"%2\". Each line is a key, one "
                                   "tab, then the value; this line is ignored.")
                        .arg(pPath, key);
    return warnings;
}

QString ServicePrefs::PortName() const {
    return settings::SerialPortStr.Text();
}

QString ServicePrefs::LogPath() const {
    return settings::WindDataFilePath.Text();
}

bool ServicePrefs::AutoLogStart() const {
    return settings::AutoLogStart.Boolean();
}
