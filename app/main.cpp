#include "app/App.h"
#include "platform/DesktopServices.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    platform::InstallDesktopFacilities();
    TheApp().Event_Open();
    QMainWindow window;
    window.show();
    const int code = application.exec();
    TheApp().Event_Close();
    return code;
}
