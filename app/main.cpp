// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/App.h"
#include "app/ErrorOutput.h"
#include "app/OrderlyShutdown.h"
#include "platform/DesktopServices.h"
#include "platform/Platform.h"
#include "platform/ShutdownSignals.h"
#include "ui/main/MenuBar1.h"
#include "ui/main/wndMain.h"

#include <QApplication>
#include <QFont>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
    // Qt's messages, from the start (the platform plugin speaks while the application is made).
    const ErrorOutput errors;
    QApplication application(argc, argv);
    // The windows are laid out in pixels and give their texts pixel sizes; the system font
    // takes the size that layout expects for the rest (menus, dialogs' own texts).
    QFont font = QApplication::font();
    font.setPixelSize(13);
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
    shutdown.SetMainWindow(&window, [&window] { window.Quit(); });

    // Once the event loop runs: the application's start-up, then the window opens.
    QTimer::singleShot(0, &window, [&] {
        TheApp().Event_Open();
        if (shutdown.Begun())
            return;
        window.show();
        window.Event_Open();
#if defined(__GLIBC__)
        // Start-up decodes the artwork and lays out every control; what it freed goes back to
        // the system once the first readings are shown, rather than staying in the heap.
        QTimer::singleShot(3000, [] { malloc_trim(0); });
#endif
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
