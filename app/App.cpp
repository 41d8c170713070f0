#include "app/App.h"

#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/SettingsCatalogue.h"

#include <QDir>
#include <QFileInfo>

App& TheApp() {
    static App app;
    return app;
}

void App::Event_Open() {
    PrefsModule::RunUnitTests();
    PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
    SettingsCatalogue::InstallDefaults(platform::folders().Documents());
    SettingsCatalogue::InstallMqttDefaults();
    SettingsCatalogue::InstallUploadDefaults();
    PrefsModule::LoadPrefs();
    SettingsCatalogue::EnsureStationId();

    // Port discovery: every port is listed; the saved name matches ignoring letter case, and
    // a later match wins over an earlier one. The count is asked again before every pass.
    SerialPortIndex = -1;
    const QString saved = PrefsModule::GetText(QStringLiteral("SerialPortStr:"));
    for (qint32 i = 0;; ++i) {
        const QStringList names = platform::serialPorts().Names();
        if (i > names.size() - 1)
            break;
        SerialPortList << names.at(i);
        if (names.at(i).compare(saved, Qt::CaseInsensitive) == 0)
            SerialPortIndex = i;
    }

    // Only the marker's existence counts, never its content.
    DebugMode = QFileInfo::exists(
        QDir(platform::folders().Application()).filePath(QStringLiteral("Debug.txt")));
}

void App::Event_Close() {
    PrefsModule::SavePrefs();
}
