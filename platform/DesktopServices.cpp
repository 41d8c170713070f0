#include "platform/DesktopServices.h"

#include "platform/DesktopDialogs.h"
#include "platform/Platform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform {

bool DesktopServices::OpenUrl(const QString& url) {
    return QDesktopServices::openUrl(QUrl(url));
}

bool DesktopServices::OpenPath(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopServices::RevealFile(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return false;
    // Without a session bus an asynchronous call would never report back, so check first
    // and make a short blocking call that cannot hang the window for long.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    return OpenPath(info.absolutePath());
}

void InstallDesktopFacilities() {
    static DesktopDialogs dialogs;
    static DesktopServices desktop;
    SetDialogs(&dialogs);
    SetDesktop(&desktop);
}

} // namespace platform
