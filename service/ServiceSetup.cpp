// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/ServiceSetup.h"

#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "service/ExitCodes.h"
#include "service/ServicePrefs.h"
#include "wind/WindUnits.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QTextStream>

#include <optional>

#include <termios.h>
#include <unistd.h>

namespace {

// The input ended (Ctrl-D, or a script that gave too few answers).
struct InputEnded {};

// Keeps the terminal from echoing while a password is typed; does nothing when the input is
// not a terminal (a script).
class NoEcho {
public:
    NoEcho() {
        if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &pSaved) == 0) {
            termios quiet = pSaved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            pActive = ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
        }
    }
    ~NoEcho() {
        if (pActive)
            ::tcsetattr(STDIN_FILENO, TCSANOW, &pSaved);
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

private:
    termios pSaved{};
    bool pActive = false;
};

class Questions {
public:
    Questions(QTextStream& in, QTextStream& out) : pIn(in), pOut(out) {}

    // One answer, trimmed; `current` when the answer is empty.
    QString Ask(const QString& question, const QString& current) {
        pOut << question << " [" << current << "]: " << Qt::flush;
        const QString answer = Line().trimmed();
        return answer.isEmpty() ? current : answer;
    }

    bool YesNo(const QString& question, bool current) {
        for (;;) {
            const QString answer = Ask(question + QStringLiteral(" (yes/no)"),
                                       current ? QStringLiteral("yes") : QStringLiteral("no"))
                                       .toLower();
            if (answer == QLatin1String("yes") || answer == QLatin1String("y"))
                return true;
            if (answer == QLatin1String("no") || answer == QLatin1String("n"))
                return false;
            pOut << "Please answer yes or no.\n";
        }
    }

    // A secret: not echoed on a terminal, never shown; Enter keeps the one stored.
    QString Secret(const QString& question, const QString& current) {
        pOut << question << (current.isEmpty() ? " [none]: " : " [keep the stored one]: ")
             << Qt::flush;
        QString answer;
        {
            const NoEcho quiet;
            answer = Line();
        }
        if (::isatty(STDIN_FILENO))
            pOut << '\n';
        return answer.isEmpty() ? current : answer;
    }

    QTextStream& Out() { return pOut; }

private:
    QString Line() {
        QString line;
        if (!pIn.readLineInto(&line))
            throw InputEnded{};
        return line;
    }

    QTextStream& pIn;
    QTextStream& pOut;
};

// "ttyUSB0  (FT232R USB UART, FTDI)": a system port with what the system knows of it.
QString Described(const QString& name) {
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (info.portName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QStringList words;
        if (!info.description().isEmpty())
            words << info.description();
        if (!info.manufacturer().isEmpty())
            words << info.manufacturer();
        if (!info.serialNumber().isEmpty())
            words << QStringLiteral("serial ") + info.serialNumber();
        if (!words.isEmpty())
            return name + QStringLiteral("  (") + words.join(QStringLiteral(", ")) +
                   QLatin1Char(')');
    }
    return name;
}

QString AskPort(Questions& ask) {
    const QStringList ports = platform::serialPorts().Names();
    QTextStream& out = ask.Out();
    if (ports.isEmpty()) {
        out << "No serial port is present now; type the board's port name or device path.\n";
    } else {
        out << "Serial ports present:\n";
        for (qsizetype i = 0; i < ports.size(); ++i)
            out << "  " << (i + 1) << ") " << Described(ports.at(i)) << '\n';
    }
    const QString current = settings::SerialPortStr.Text();
    for (;;) {
        const QString answer = ask.Ask(
            ports.isEmpty() ? QStringLiteral("Port of the wind instrument's board")
                            : QStringLiteral("Port of the wind instrument's board (1-%1, or a "
                                             "name or device path)")
                                  .arg(ports.size()),
            current);
        bool number = false;
        const int chosen = answer.toInt(&number);
        if (number && chosen >= 1 && chosen <= ports.size())
            return ports.at(chosen - 1);
        if (number || answer.isEmpty()) {
            out << "Please choose one of the numbers listed, or type a port name.\n";
            continue;
        }
        if (!ports.contains(answer, Qt::CaseInsensitive) &&
            !(QDir::isAbsolutePath(answer) && QFileInfo::exists(answer)))
            out << "Note: \"" << answer
                << "\" is not present now; the service waits for it when it starts.\n";
        return answer;
    }
}

// The unit as the file writes it, for any spelling the program shows: the file's ("Knots"),
// the page's and Home Assistant's ("kn", "m/s", "km/h", "mph"), in any letter case.
QString UnitWritten(const QString& answer) {
    int count = 0;
    const wind::SpeedUnit* units = wind::Units(&count);
    for (int i = 0; i < count; ++i) {
        const wind::SpeedUnit& unit = units[i];
        for (const char* spelling : {unit.written, unit.label, unit.web, unit.homeAssistant})
            if (answer.compare(QLatin1String(spelling), Qt::CaseInsensitive) == 0)
                return QLatin1String(unit.written);
    }
    return QString();
}

QString AskUnits(Questions& ask) {
    for (;;) {
        const QString answer = ask.Ask(QStringLiteral("Wind speed unit (MPH, KPH, M/S, Knots)"),
                                       settings::Units.Text());
        const QString unit = UnitWritten(answer);
        if (!unit.isEmpty())
            return unit;
        ask.Out() << "Please type MPH, KPH, M/S or Knots.\n";
    }
}

// The log file's path; `folderToMake` is set when its folder does not exist yet and the user
// agreed to have it made (it is made when the answers are written).
QString AskLogFile(Questions& ask, QString* folderToMake) {
    for (;;) {
        const QString answer =
            ask.Ask(QStringLiteral("Wind log file"), settings::WindDataFilePath.Text());
        const QFileInfo file(QDir::isAbsolutePath(answer) ? answer
                                                          : QDir::current().filePath(answer));
        if (file.isDir()) {
            ask.Out() << "\"" << file.absoluteFilePath() << "\" is a folder; please name a file.\n";
            continue;
        }
        if (!file.absoluteDir().exists()) {
            if (!ask.YesNo(QStringLiteral("The folder \"%1\" does not exist. Create it?")
                               .arg(file.absolutePath()),
                           true)) {
                ask.Out() << "Please name a file in a folder that exists.\n";
                continue;
            }
            *folderToMake = file.absolutePath();
        } else {
            folderToMake->clear();
        }
        return file.absoluteFilePath();
    }
}

void AskMqtt(Questions& ask) {
    const bool on = ask.YesNo(QStringLiteral("Publish to an MQTT broker (Home Assistant)?"),
                              settings::MqttEnabled.Boolean());
    settings::MqttEnabled.Set(on);
    if (!on)
        return;
    for (;;) {
        const QString host = ask.Ask(QStringLiteral("  Broker host"), settings::MqttHost.Text());
        if (!host.isEmpty() && !host.contains(QLatin1Char(' '))) {
            settings::MqttHost.Set(host);
            break;
        }
        ask.Out() << "  Please type the broker's host name or address.\n";
    }
    for (;;) {
        bool number = false;
        const int port =
            ask.Ask(QStringLiteral("  Broker port"), settings::MqttPort.Text()).toInt(&number);
        if (number && port >= 1 && port <= 65535) {
            settings::MqttPort.Set(qint32(port));
            break;
        }
        ask.Out() << "  Please type a port number from 1 to 65535.\n";
    }
    settings::MqttTLS.Set(
        ask.YesNo(QStringLiteral("  Connect with TLS?"), settings::MqttTLS.Boolean()));
    const QString user =
        ask.Ask(QStringLiteral("  User name (a single - for none)"), settings::MqttUser.Text());
    settings::MqttUser.Set(user == QLatin1String("-") ? QString() : user);
    settings::MqttPassword.Set(
        ask.Secret(QStringLiteral("  Password"), settings::MqttPassword.Text()));
}

// The main window's place and its normal size, for a file that has none yet.
void StoreWindowPlace() {
    const std::pair<settings::NumberKey, qint32> place[] = {
        {settings::WindowTop, 100},
        {settings::WindowLeft, 100},
        {settings::WindowWidth, 585},
        {settings::WindowHeight, 265},
    };
    for (const auto& [key, value] : place)
        if (!key.Stored())
            key.Set(value);
}

} // namespace

namespace ServiceSetup {

int Run(const QString& path, QTextStream& in, QTextStream& out) {
    ServicePrefs prefs;
    QString error;
    if (!prefs.LoadForSetup(path, &error)) {
        out << error << '\n';
        return ExitCodes::Config;
    }
    const bool existed = QFileInfo::exists(prefs.FilePath());
    out << "Ventaro service set-up: the answers go to \"" << prefs.FilePath() << "\".\n"
        << (existed ? "Press Enter to keep the value in brackets (the file's).\n"
                    : "Press Enter to take the value in brackets.\n");
    for (const QString& warning : prefs.Warnings())
        out << warning << '\n';

    Questions ask(in, out);
    QString folderToMake;
    try {
        settings::SerialPortStr.Set(AskPort(ask));
        settings::Units.Set(AskUnits(ask));
        settings::WindDataFilePath.Set(AskLogFile(ask, &folderToMake));
        settings::AutoLogStart.Set(
            ask.YesNo(QStringLiteral("Log to that file whenever the service runs?"),
                      existed ? settings::AutoLogStart.Boolean() : true));
        AskMqtt(ask);
    } catch (const InputEnded&) {
        out << "\nThe input ended before every answer was given; nothing was written.\n";
        return ExitCodes::Usage;
    }

    // The log's folder, as agreed, before the file that names it.
    if (!folderToMake.isEmpty()) {
        if (!QDir().mkpath(folderToMake)) {
            out << "The folder \"" << folderToMake
                << "\" could not be created; nothing was written.\n";
            return ExitCodes::Config;
        }
        out << "Created the folder \"" << folderToMake << "\".\n";
    }

    // The window opens on the same file later: without its place and size it would say
    // "Prefs Item not found!" for each at its first start. A file that has them keeps them.
    StoreWindowPlace();

    // Every key of the store (defaults included) goes to the file, readable by its owner only.
    if (!PrefsModule::SavePrefs()) {
        out << "The preferences file \"" << prefs.FilePath()
            << "\" could not be written; nothing was changed.\n";
        return ExitCodes::Config;
    }
    out << "Wrote \"" << prefs.FilePath() << "\" (readable by its owner only).\n"
        << "Check it with: ventaro-service --check"
        << (path.isEmpty() ? QString() : QStringLiteral(" --config ") + prefs.FilePath()) << '\n';
    return ExitCodes::Ok;
}

} // namespace ServiceSetup
