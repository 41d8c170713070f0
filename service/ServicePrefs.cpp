#include "service/ServicePrefs.h"

#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kFileName = QStringLiteral("ventaroprefs.txt");
// The store's file-format version, as the window starts it.
constexpr qint32 kFileVersion = 1;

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
    const QString chosen = path.isEmpty() ? DefaultPath() : path;
    const QFileInfo info(chosen);
    pPath = info.absoluteFilePath();
    const QString quoted = QStringLiteral("\"%1\"").arg(pPath);
    if (!info.exists()) {
        *error = QStringLiteral("The preferences file %1 does not exist.").arg(quoted);
        if (path.isEmpty())
            *error += QStringLiteral(" Set Ventaro up in its window first, or name a file "
                                     "with --config FILE.");
        return false;
    }
    // A folder, a FIFO or a device: the store would read nothing (or block), so it is refused
    // here with a reason rather than run on defaults.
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
    probe.close();

    // The store reads the file by folder and name: the folder becomes the preferences folder
    // for the whole run. Nothing here writes the file.
    if (!pPrevious) {
        pPrevious = &platform::folders();
        pFolders.base = pPrevious;
    }
    pFolders.folder = info.absolutePath();
    platform::SetFolders(&pFolders);
    PrefsModule::RunUnitTests();
    PrefsModule::Init(info.fileName(), kFileVersion);
    SettingsCatalogue::InstallDefaults(pFolders.Documents());
    SettingsCatalogue::InstallMqttDefaults();
    SettingsCatalogue::InstallUploadDefaults();
    PrefsModule::LoadPrefs();
    // The station id the window uses for MQTT, made the same way (it is not written here).
    SettingsCatalogue::EnsureStationId();

    if (PortName().trimmed().isEmpty()) {
        *error = QStringLiteral("The preferences file %1 names no serial port "
                                "(\"SerialPortStr:\"). Choose the board's port in Ventaro's "
                                "Preferences window first.")
                     .arg(quoted);
        return false;
    }
    return true;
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
