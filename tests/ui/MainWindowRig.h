// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "FixedClock.h"
#include "FixedSerialPorts.h"
#include "InstrumentLines.h"
#include "PtyBoard.h"
#include "RecordingDesktop.h"
#include "RecordingDialogs.h"
#include "TempFolders.h"

#include "app/App.h"
#include "instrument/WeatherData.h"
#include "logging/WebPostingOutput.h"
#include "logging/WindLogOutput.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "sensors/WindDirectionSensor.h"
#include "sensors/WindSpeedSensor.h"
#include "ui/main/wndMain.h"

#include "prefs/Settings.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QTest>

#include <memory>
#include <utility>

// The main window as the tests hold it; its station's sensors are public.
using ProbeMain = wndMain;

// One main window's world, started the way the program starts: every folder in a fresh
// temporary folder (with the compass artwork), a preferences file written by the test, a
// pseudo-terminal board as the one serial port, dialogs and desktop hand-offs recorded, and a
// clock fixed at 2008-06-01 14:05:00.
struct MainWindowRig {
    TempFolders folders;
    RecordingDialogs dialogs;
    RecordingDesktop desktop;
    FixedClock clock;
    PtyBoard board;
    FixedSerialPorts ports{{board.slavePath()}};
    platform::ScopedFolders scopedFolders{&folders};
    platform::ScopedDialogs scopedDialogs{&dialogs};
    platform::ScopedDesktop scopedDesktop{&desktop};
    platform::ScopedClock scopedClock{&clock};
    platform::ScopedSerialPorts scopedPorts{&ports};
    std::unique_ptr<ProbeMain> window;

    MainWindowRig() {
        const QDir source(QStringLiteral(VENTARO_SOURCE_DIR "/resources"));
        for (const char* name : {"circle.png", "circlemask.png", "arrw.png", "arrwmask.png",
                                 "arrshad.png", "arrshadmask.png"})
            QFile::copy(source.filePath(QString::fromLatin1(name)),
                        QDir(folders.Resources()).filePath(QString::fromLatin1(name)));
    }
    ~MainWindowRig() { window.reset(); }

    // The settings every start gets unless the test says otherwise: the board's port, a
    // window position, and the log file in the Documents folder.
    QList<std::pair<QString, QString>> Defaults() const {
        return {{QStringLiteral("SerialPortStr:"), board.slavePath()},
                {QStringLiteral("WindowTop:"), QStringLiteral("40")},
                {QStringLiteral("WindowLeft:"), QStringLiteral("30")},
                {QStringLiteral("WindDataFilePath:"), LogPath()}};
    }

    // The helpers that can fail return whether they succeeded, for the test to QVERIFY: a
    // QVERIFY inside them would end only the helper, and the test would go on.

    // Puts "Debug.txt" beside the application, so the next Start runs in debug mode.
    [[nodiscard]] bool MakeDebugMarker() const {
        QFile marker(QDir(folders.Application()).filePath(QStringLiteral("Debug.txt")));
        return marker.open(QIODevice::WriteOnly);
    }

    // Creates the wind log file, empty, as an earlier logging run would have left it.
    [[nodiscard]] bool MakeLogFile() const {
        QFile log(LogPath());
        return log.open(QIODevice::WriteOnly);
    }

    QString PrefsPath() const {
        return QDir(folders.Preferences()).filePath(QStringLiteral("ventaroprefs.txt"));
    }
    QString LogPath() const {
        return QDir(folders.Documents()).filePath(QStringLiteral("WindData.csv"));
    }

    // Writes the preferences file: the defaults, then `settings` (which replace them).
    [[nodiscard]] bool WritePrefs(const QList<std::pair<QString, QString>>& settings) const {
        QByteArray text;
        for (const auto& [key, value] : Defaults() + settings)
            text += (key + QLatin1Char('\t') + value + QLatin1Char('\n')).toUtf8();
        QFile file(PrefsPath());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(text) == text.size();
    }

    // Starts as the program does: the application's start-up, then the window opens. False,
    // starting nothing, when the preferences file could not be written.
    [[nodiscard]] bool Start(const QList<std::pair<QString, QString>>& settings = {},
                             bool writePrefs = true) {
        if (writePrefs && !WritePrefs(settings))
            return false;
        TheApp() = App();
        TheApp().Event_Open();
        // The station's web page on a port of the system's choosing, on this computer only,
        // unless the test says otherwise: windows in parallel tests never meet on one port.
        bool webPortGiven = false;
        for (const auto& [key, value] : settings)
            webPortGiven = webPortGiven || key == QLatin1String("WebPort:");
        if (!webPortGiven) {
            settings::WebPort.Set(qint32(0));
            settings::WebBind.Set(QStringLiteral("127.0.0.1"));
        }
        window = std::make_unique<ProbeMain>();
        window->show();
        window->Event_Open();
        return true;
    }

    // Closes the window as the user does and writes the preferences as the application does.
    void CloseAndSave() {
        window->close();
        TheApp().Event_Close();
    }

    // A valid instrument line: rotor period, vane reading, firmware, checksum, CR LF.
    static QByteArray Line(int period, int vane, int firmware = 110) {
        return InstrumentLine(period, vane, firmware);
    }

    // Sends lines and waits until the window has shown the last of them.
    bool Feed(const QByteArray& lines, const QString& expectedReading) {
        board.write(lines);
        return QTest::qWaitFor([&] { return window->staWindSpeed->text() == expectedReading; });
    }

    QString Reading() const { return window->staWindSpeed->text(); }

    // The date-time display form for the fixed clock: the system's short date, ", " and its
    // long time.
    QString Now() const {
        const QLocale locale = QLocale::system();
        return locale.toString(clock.now.date(), QLocale::ShortFormat) + QStringLiteral(", ") +
               locale.toString(clock.now.time(), QLocale::LongFormat);
    }
};
