#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/OrderlyShutdown.h"
#include "app/ShutdownSignals.h"
#include "display/wndMain.h"
#include "platform/DesktopServices.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QFont>
#include <QTimer>

int main(int argc, char** argv) {
    // The windows are laid out in pixels with text sizes in points on a grid where a point is
    // a pixel (72 dpi, as on the desktop they were designed for); at Qt's usual 96 dpi the
    // readings would not fit their labels. The user can still choose another value.
    if (!qEnvironmentVariableIsSet("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "72");
    QApplication application(argc, argv);
    // The system font at the size that grid expects.
    QFont font = QApplication::font();
    font.setPointSize(13);
    QApplication::setFont(font);

    platform::InstallDesktopFacilities();
    // Every dialog goes through the shutdown, which stops showing them once it has begun.
    OrderlyShutdown shutdown(&platform::dialogs());
    platform::SetDialogs(&shutdown);
    ShutdownSignals stopSignals;
    QObject::connect(&stopSignals, &ShutdownSignals::requested, &shutdown, &OrderlyShutdown::Begin);

    // The menu bar, then the main window with its controls, not yet open.
    MenuBar1::Shared();
    wndMain window;
    shutdown.SetMainWindow(&window);

    // Once the event loop runs: the application's start-up, then the window opens.
    QTimer::singleShot(0, &window, [&] {
        TheApp().Event_Open();
        if (shutdown.Begun())
            return;
        window.show();
        window.Event_Open();
    });
    const int code = QApplication::exec();
    // Windows still open close now, so a download's progress window ends its transfer and
    // removes the partial file, whichever way the program was stopped.
    QApplication::closeAllWindows();

    // Closing the window (or Quit, or a signal) has run its close sequence; last, the
    // preferences file is written.
    TheApp().Event_Close();
    platform::SetDialogs(nullptr);
    return code;
}
