// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/QtMessageRoute.h"

#include <QRegularExpression>

#include <cerrno>
#include <unistd.h>

namespace platform {

namespace {
QtMessageRoute* gRoute = nullptr;
} // namespace

QtMessageRoute::QtMessageRoute(Writer writer) : pWriter(std::move(writer)) {
    pOuter = gRoute;
    gRoute = this;
    pPrevious = qInstallMessageHandler(&QtMessageRoute::Handle);
}

QtMessageRoute::~QtMessageRoute() {
    if (gRoute == this) {
        qInstallMessageHandler(pPrevious);
        gRoute = pOuter;
    }
}

QtMessageRoute::Level QtMessageRoute::LevelOf(QtMsgType type, bool fromQt) {
    switch (type) {
    case QtDebugMsg:
        return Level::Debug;
    case QtInfoMsg:
        return fromQt ? Level::Notice : Level::Info;
    case QtWarningMsg:
        return fromQt ? Level::Notice : Level::Warning;
    case QtCriticalMsg:
    case QtFatalMsg:
        return Level::Error;
    }
    return Level::Warning;
}

bool QtMessageRoute::FromQt(const char* category, const QString& text) {
    if (category && qstrncmp(category, "qt.", 3) == 0)
        return true;
    static const QRegularExpression qtWording(QStringLiteral("^Q[A-Za-z]+(::[A-Za-z_~]+)?[ :(]"));
    return qtWording.match(text).hasMatch();
}

QString QtMessageRoute::Word(Level level) {
    switch (level) {
    case Level::Error:
        return QStringLiteral("error");
    case Level::Warning:
        return QStringLiteral("warning");
    case Level::Notice:
        return QStringLiteral("notice");
    case Level::Info:
        return QStringLiteral("info");
    case Level::Debug:
        return QStringLiteral("debug");
    }
    return QStringLiteral("warning");
}

void QtMessageRoute::Handle(QtMsgType type, const QMessageLogContext& context,
                            const QString& text) {
    if (!gRoute || !gRoute->pWriter)
        return;
    const bool fromQt = FromQt(context.category, text);
    gRoute->pWriter(LevelOf(type, fromQt), fromQt ? QtPrefix() + text : text);
}

void QtMessageRoute::WriteWhole(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // nowhere to report it
        done += n;
    }
}

} // namespace platform
