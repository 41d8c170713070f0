// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/StationStartup.h"

#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "prefs/SettingsCatalogue.h"

#include <QDir>
#include <QFileInfo>

namespace StationStartup {

void LoadPreferences(const QString& fileName) {
    PrefsModule::RunUnitTests();
    PrefsModule::Init(fileName, PrefsFileVersion);
    // The described defaults only: the later keys are read with their defaults and written
    // once the user saves them, so a file from before them does not grow by itself.
    SettingsCatalogue::InstallDefaults(platform::folders().Documents());
    PrefsModule::LoadPrefs();
    SettingsCatalogue::EnsureStationId();
}

bool DebugRequested(const QStringList& arguments) {
    // The program's own name comes first in the arguments and is no option.
    if (arguments.mid(1).contains(DebugOption))
        return true;
    return QFileInfo::exists(
        QDir(platform::folders().Application()).filePath(QStringLiteral("Debug.txt")));
}

QString FollowAddress(const QStringList& arguments) {
    const QString option = QStringLiteral("--follow");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == option && i + 1 < arguments.size())
            return arguments.at(i + 1).trimmed();
        if (arguments.at(i).startsWith(option + QLatin1Char('=')))
            return arguments.at(i).mid(option.size() + 1).trimmed();
    }
    return settings::FollowUrl.Text().trimmed();
}

qint32 FindPort(const QString& name, QStringList* list) {
    qint32 index = -1;
    // The count is asked again before every pass, as the ports may change meanwhile.
    for (qint32 i = 0;; ++i) {
        const QStringList names = platform::serialPorts().Names();
        if (i > names.size() - 1)
            break;
        if (list)
            *list << names.at(i);
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            index = i;
    }
    return index;
}

bool PortPresent(const QString& name) {
    if (QDir::isAbsolutePath(name))
        return QFileInfo::exists(name);
    return platform::serialPorts().Present(name);
}

Result Start(const QStringList& arguments, const QString& fileName) {
    Result result;
    LoadPreferences(fileName);
    result.portIndex = FindPort(settings::SerialPortStr.Text(), &result.portList);
    result.debugMode = DebugRequested(arguments);
    return result;
}

} // namespace StationStartup
