// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the main window benchmarks share: an offscreen application, a temporary profile with
// the compass artwork, silent dialogs and the store with its defaults.
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/SettingsCatalogue.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace bench {

class TempProfile : public platform::Folders {
public:
    QString Preferences() const override { return dir.filePath(QStringLiteral("config")); }
    QString Documents() const override { return dir.filePath(QStringLiteral("Documents")); }
    QString Desktop() const override { return dir.filePath(QStringLiteral("Desktop")); }
    QString Application() const override { return dir.filePath(QStringLiteral("app")); }
    QString Resources() const override { return QStringLiteral(VENTARO_SOURCE_DIR "/resources"); }
    QString Data() const override { return dir.filePath(QStringLiteral("data")); }
    QTemporaryDir dir;
};

class SilentDialogs : public platform::Dialogs {
public:
    void Message(const QString&, QObject*) override { ++messages; }
    bool AskAction(const QString&, const QString&, const QString&, const QString&,
                   QObject*) override {
        return false;
    }
    QString SaveFile(const QString&, const QString&, const QString&, QObject*,
                     const platform::SaveFileOptions&) override {
        return {};
    }
    int messages = 0;
};

class FixedPorts : public platform::SerialPorts {
public:
    QStringList Names() const override { return names; }
    QStringList names;
};

// The application and the platform facilities for one benchmark run.
struct World {
    World(int& argc, char** argv) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        platform::SetFolders(&folders);
        platform::SetDialogs(&dialogs);
        platform::SetSerialPorts(&ports);
        QDir(folders.dir.path()).mkpath(QStringLiteral("config"));
        QDir(folders.dir.path()).mkpath(QStringLiteral("Documents"));
        PrefsModule::Init(QStringLiteral("ventaroprefs.txt"), 1);
        SettingsCatalogue::InstallDefaults(folders.Documents());
    }
    ~World() {
        platform::SetFolders(nullptr);
        platform::SetDialogs(nullptr);
        platform::SetSerialPorts(nullptr);
    }

    std::unique_ptr<QApplication> app;
    TempProfile folders;
    SilentDialogs dialogs;
    FixedPorts ports;
};

// The world of the running benchmark program (see Main).
inline World*& CurrentWorld() {
    static World* world = nullptr;
    return world;
}
inline World& TheWorld() {
    return *CurrentWorld();
}

// The main of a benchmark program that needs the world: it lives for the whole run and is gone
// before the program's static objects are, since a QApplication destroyed at exit crashes
// inside Qt.
inline int Main(int argc, char** argv) {
    World world(argc, argv);
    CurrentWorld() = &world;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CurrentWorld() = nullptr;
    return 0;
}

// A valid instrument line for reading `i` of a gusty rotor and a turning vane.
inline QByteArray Line(int i) {
    const int period = 200 + (i * 7919) % 1800;
    const int vane = 50 + (i * 37) % 923;
    const int firmware = 110;
    return QByteArray::number(period) + ',' + QByteArray::number(vane) + ',' +
           QByteArray::number(firmware) + ',' + QByteArray::number(period + vane + firmware + 132) +
           "\r\n";
}

} // namespace bench
