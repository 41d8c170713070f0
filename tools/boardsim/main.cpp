// SPDX-License-Identifier: GPL-3.0-or-later
// ventaro-board-sim: a stand-in for the wind instrument's interface board, on a
// pseudo-terminal. See --help.
#include "BoardSimulator.h"
#include "DeviceLink.h"
#include "PseudoTerminal.h"
#include "ReplayScript.h"
#include "SignalQuitter.h"
#include "SimulatorOptions.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>

namespace {

// Standard output is read by scripts and tests while we run: every line goes out at once.
void PrintLine(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

QString Describe(char byte) {
    const unsigned char c = static_cast<unsigned char>(byte);
    if (c > 0x20 && c < 0x7f)
        return QString(QLatin1Char(byte));
    return QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ventaro-board-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VENTARO_VERSION));

    SimulatorOptions options;
    QString error;
    if (!options.Parse(QCoreApplication::arguments(), &error)) {
        PrintLine(stderr, QStringLiteral("ventaro-board-sim: %1 (see --help)").arg(error));
        return 2;
    }
    if (!options.seedGiven)
        options.seed = QRandomGenerator::system()->generate();
    ReplayScript script;
    if (!options.replay.isEmpty() && !script.Load(options.replay, &error)) {
        PrintLine(stderr, QStringLiteral("ventaro-board-sim: %1").arg(error));
        return 2;
    }

    SignalQuitter quitter;
    PseudoTerminal terminal;
    if (!terminal.Open(&error)) {
        PrintLine(stderr, QStringLiteral("ventaro-board-sim: %1").arg(error));
        return 1;
    }
    DeviceLink link;
    if (!options.link.isEmpty() && !link.Make(options.link, terminal.SlavePath(), &error)) {
        PrintLine(stderr, QStringLiteral("ventaro-board-sim: %1").arg(error));
        return 1;
    }

    PrintLine(stdout, terminal.SlavePath());
    PrintLine(stderr, QStringLiteral("ventaro-board-sim: board on %1%2, %3 lines/s, seed %4")
                          .arg(terminal.SlavePath(),
                               options.link.isEmpty() ? QString()
                                                      : QStringLiteral(" (%1)").arg(options.link))
                          .arg(options.rate)
                          .arg(options.seed));

    QObject::connect(&terminal, &PseudoTerminal::received, [](char byte) {
        PrintLine(stdout, QStringLiteral("received command: %1").arg(Describe(byte)));
    });
    QObject::connect(&terminal, &PseudoTerminal::hostConnected, [] {
        PrintLine(stderr, QStringLiteral("ventaro-board-sim: host connected"));
    });
    QObject::connect(&terminal, &PseudoTerminal::hostDisconnected, [] {
        PrintLine(stderr, QStringLiteral("ventaro-board-sim: host disconnected"));
    });

    BoardSimulator simulator(options, script, terminal);
    QObject::connect(&simulator, &BoardSimulator::finished, [&simulator] {
        PrintLine(stderr, QStringLiteral("ventaro-board-sim: done, %1 lines sent; the port stays "
                                         "open until the simulator is stopped")
                              .arg(simulator.LinesSent()));
    });
    simulator.Start();

    QCoreApplication::exec();
    link.Remove();
    PrintLine(
        stderr,
        QStringLiteral("ventaro-board-sim: stopped after %1 lines").arg(simulator.LinesSent()));
    return 0;
}
