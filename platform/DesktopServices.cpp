// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopServices.h"

#include "platform/DesktopDialogs.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform {
namespace {

bool OpenLocal(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

bool DesktopServices::OpenUrl(const QString& url) {
    return QDesktopServices::openUrl(QUrl(url));
}

bool DesktopServices::OpenPath(const QString& path) {
    return OpenLocal(path);
}

void DesktopServices::RevealFile(const QString& path, std::function<void(bool shown)> done) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        if (done)
            done(false);
        return;
    }
    const QString folder = info.absolutePath();
    QDBusConnection bus = pBus ? *pBus : QDBusConnection::sessionBus();
    // Without a session bus an asynchronous call never reports back: open the folder at once.
    if (!bus.isConnected()) {
        const bool opened = OpenLocal(folder);
        if (done)
            done(opened);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    // Not waited for: the window goes on while the file manager starts. The folder is opened
    // only on an error answer, so a slow file manager never ends up with a second window.
    // The watcher belongs to the application, so one still pending at exit goes with it; the
    // answer needs nothing of this object.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, done = std::move(done)] {
                         watcher->deleteLater();
                         bool shown = !watcher->isError();
                         if (!shown)
                             shown = OpenLocal(folder);
                         if (done)
                             done(shown);
                     });
}

void InstallDesktopFacilities() {
    static DesktopDialogs dialogs;
    static DesktopServices desktop;
    SetDialogs(&dialogs);
    SetDesktop(&desktop);
}

} // namespace platform
