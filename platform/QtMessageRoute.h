// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QtGlobal>

#include <functional>

namespace platform {

// Routes Qt's messages (qWarning and the like, from the program and from inside Qt) to one
// writer, each with a level: Qt's own remarks are told from the program's and marked as such,
// so a program's output says in its own words where a line comes from. One route is
// installed at a time; destroying it puts back the handler it replaced. QtCore only.
class QtMessageRoute {
public:
    enum class Level { Error, Warning, Notice, Info, Debug };
    using Writer = std::function<void(Level level, const QString& text)>;

    // What Qt's own remarks start with in the text handed to the writer.
    static QString QtPrefix() { return QStringLiteral("Qt library: "); }

    explicit QtMessageRoute(Writer writer);
    ~QtMessageRoute();
    QtMessageRoute(const QtMessageRoute&) = delete;
    QtMessageRoute& operator=(const QtMessageRoute&) = delete;

    // The level of a message of `type`: Qt's own remarks are notices (their trouble is told
    // beside them in the program's words), its critical messages errors.
    static Level LevelOf(QtMsgType type, bool fromQt);
    // Whether a message comes from inside Qt rather than from the program: a "qt.*" category,
    // or Qt's own "QClass::function ..." wording.
    static bool FromQt(const char* category, const QString& text);
    // The level's word: "error", "warning", "notice", "info", "debug".
    static QString Word(Level level);
    // Writes a whole message to `fd` in one go where the system allows, so lines from several
    // threads never interleave within a message; a descriptor that takes nothing is given up on.
    static void WriteWhole(int fd, const QByteArray& bytes);

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

    Writer pWriter;
    QtMessageHandler pPrevious = nullptr;
    QtMessageRoute* pOuter = nullptr;
};

} // namespace platform
