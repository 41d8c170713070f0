// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"

#include <QDebug>

namespace platform {
namespace {

// Used before the desktop implementations are installed (or in tools without a GUI).
class WarningDialogs : public Dialogs {
public:
    void Message(const QString& text, QObject*) override { qWarning().noquote() << text; }
    bool AskAction(const QString& message, const QString&, const QString&, const QString&,
                   QObject*) override {
        qWarning().noquote() << message;
        return false;
    }
    QString SaveFile(const QString&, const QString&, const QString&, QObject*,
                     const SaveFileOptions&) override {
        return {};
    }
};

class WarningDesktop : public Desktop {
public:
    bool OpenUrl(const QString&) override { return false; }
    bool OpenPath(const QString&) override { return false; }
    void RevealFile(const QString&, std::function<void(bool)> done) override {
        if (done)
            done(false);
    }
};

class SystemClock : public Clock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    QDateTime NowUtc() const override { return QDateTime::currentDateTimeUtc(); }
};

Dialogs* gDialogs = nullptr;
Desktop* gDesktop = nullptr;
Folders* gFolders = nullptr;
SerialPorts* gSerialPorts = nullptr;
const Clock* gClock = nullptr;

} // namespace

Dialogs& dialogs() {
    static WarningDialogs fallback;
    return gDialogs ? *gDialogs : fallback;
}
Desktop& desktop() {
    static WarningDesktop fallback;
    return gDesktop ? *gDesktop : fallback;
}
Folders& folders() {
    static StandardFolders fallback;
    return gFolders ? *gFolders : fallback;
}
SerialPorts& serialPorts() {
    static SystemSerialPorts fallback;
    return gSerialPorts ? *gSerialPorts : fallback;
}
const Clock& clock() {
    static SystemClock fallback;
    return gClock ? *gClock : fallback;
}

void SetDialogs(Dialogs* d) {
    gDialogs = d;
}
void SetDesktop(Desktop* d) {
    gDesktop = d;
}
void SetFolders(Folders* f) {
    gFolders = f;
}
void SetSerialPorts(SerialPorts* p) {
    gSerialPorts = p;
}
void SetClock(const Clock* c) {
    gClock = c;
}

} // namespace platform
