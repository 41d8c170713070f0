#include "platform/DesktopServices.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/SettingsCatalogue.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::InstallDesktopFacilities();
    PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
    SettingsCatalogue::InstallDefaults(platform::folders().Documents());
    PrefsModule::LoadPrefs();
    QMainWindow window;
    window.show();
    return app.exec();
}
