// SPDX-License-Identifier: GPL-3.0-or-later
// ventaro-make-history: writes a one-year made-up wind history (with gaps) into a history
// file, for the benchmarks, screenshots and trying the History window without waiting a year.
//
//     ventaro-make-history FILE [--days N] [--seed N]
#include "HistoryGenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a made-up wind history ending now into FILE (created when "
                       "missing; rows already there for the same times are replaced)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("the history file"));
    parser.addOption({QStringLiteral("days"), QStringLiteral("days of minute rows (365)"),
                      QStringLiteral("N"), QStringLiteral("365")});
    parser.addOption({QStringLiteral("seed"), QStringLiteral("random seed (1)"),
                      QStringLiteral("N"), QStringLiteral("1")});
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "ventaro-make-history: give one FILE\n");
        return 2;
    }
    HistoryGeneratorOptions options;
    bool ok = false;
    options.days = parser.value(QStringLiteral("days")).toInt(&ok);
    if (!ok || options.days < 1 || options.days > 3660) {
        std::fprintf(stderr, "ventaro-make-history: --days wants 1 to 3660\n");
        return 2;
    }
    options.seed = parser.value(QStringLiteral("seed")).toUInt(&ok);
    if (!ok) {
        std::fprintf(stderr, "ventaro-make-history: --seed wants a whole number\n");
        return 2;
    }
    options.secondDays = std::min(7, options.days);
    options.end = QDateTime::currentSecsSinceEpoch();
    const QString path = parser.positionalArguments().first();
    const HistoryGeneratorResult r = GenerateHistory(path, options);
    if (!r.error.isEmpty()) {
        std::fprintf(stderr, "ventaro-make-history: %s\n", qPrintable(r.error));
        return 1;
    }
    std::printf("%s: %lld minute rows, %lld second rows, %lld bytes\n", qPrintable(path), r.minutes,
                r.seconds, QFileInfo(path).size());
    return 0;
}
