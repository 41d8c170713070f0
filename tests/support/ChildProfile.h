// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// For tests that run a real program in a child process: whole-file reads and writes, whether
// the child has its signal handlers in place yet, and a profile of its own for the run.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Whether `pid` has installed a handler for `signalNumber` (the caught-signals mask of /proc).
inline bool Catches(qint64 pid, int signalNumber) {
    const QByteArray status = ReadAll(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask & (quint64(1) << (signalNumber - 1)));
        }
    }
    return false;
}

// A profile of its own for one run of a program: preferences, home and Documents, and a
// runtime folder, all in a temporary folder, so nothing of the user's is touched.
struct ChildProfile {
    QTemporaryDir temporary;
    QDir root{temporary.path()};
    QString config = root.filePath(QStringLiteral("config"));
    QString prefsPath = root.filePath(QStringLiteral("config/ventaroprefs.txt"));
    QString logPath = root.filePath(QStringLiteral("home/Documents/WindData.csv"));

    // Creates the folders; the runtime folder is private, as the programs expect.
    bool Make() const {
        for (const char* folder : {"config", "home/Documents", "runtime"})
            if (!root.mkpath(QString::fromLatin1(folder)))
                return false;
        return QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                                     QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
    }

    // This environment with the profile's folders, and `port` listed as a serial port.
    QProcessEnvironment Environment(const QString& port) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("VENTARO_EXTRA_PORTS"), port);
        return env;
    }
};
