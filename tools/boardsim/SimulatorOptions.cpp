// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimulatorOptions.h"

#include <QCommandLineParser>

#include <limits>

namespace {

bool ReadWhole(const QCommandLineParser& parser, const QString& name, qint64 min, qint64 max,
               qint64* value, QString* error) {
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const qint64 v = parser.value(name).toLongLong(&ok);
    if (!ok || v < min || v > max) {
        *error = QStringLiteral("--%1 wants a whole number from %2 to %3, not \"%4\"")
                     .arg(name)
                     .arg(min)
                     .arg(max)
                     .arg(parser.value(name));
        return false;
    }
    *value = v;
    return true;
}

} // namespace

bool SimulatorOptions::Parse(const QStringList& arguments, QString* error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulates the wind instrument's interface board on a pseudo-terminal. Prints the "
        "device path on the first line of standard output, then sends instrument lines\n"
        "(rotor period ms, vane count, firmware, checksum, CR LF) and prints every command\n"
        "byte that the host writes as \"received command: X\"."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("link"), QStringLiteral("Also make <path> a symlink to the device."),
         QStringLiteral("path")},
        {QStringLiteral("rate"),
         QStringLiteral("Lines a second, above 0 and at most 303 (57600 baud). Default 2."),
         QStringLiteral("n")},
        {QStringLiteral("firmware"), QStringLiteral("Firmware version sent. Default 110."),
         QStringLiteral("n")},
        {QStringLiteral("bad-checksum-every"),
         QStringLiteral("Give every n-th line a wrong checksum."), QStringLiteral("n")},
        {QStringLiteral("wrong-fields-every"),
         QStringLiteral("Give every n-th line 3 or 5 fields instead of 4."), QStringLiteral("n")},
        {QStringLiteral("old-firmware"),
         QStringLiteral("Send the banner of an old board (\"Ventaro Multi firmware 105\", or "
                        "the --firmware version) instead of lines.")},
        {QStringLiteral("silent"), QStringLiteral("Send nothing.")},
        {QStringLiteral("no-line-ends"), QStringLiteral("Send the lines without CR LF.")},
        {QStringLiteral("replay"),
         QStringLiteral("Send the lines of <file> instead of simulated wind. A line may start "
                        "with a delay in ms and a TAB; other lines go at --rate."),
         QStringLiteral("file")},
        {QStringLiteral("count"),
         QStringLiteral("Stop sending after n lines; the device stays open until the "
                        "simulator is stopped."),
         QStringLiteral("n")},
        {QStringLiteral("seed"), QStringLiteral("Random seed, for repeatable runs."),
         QStringLiteral("n")},
    });
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument \"%1\"")
                     .arg(parser.positionalArguments().constFirst());
        return false;
    }

    link = parser.value(QStringLiteral("link"));
    replay = parser.value(QStringLiteral("replay"));
    oldFirmware = parser.isSet(QStringLiteral("old-firmware"));
    silent = parser.isSet(QStringLiteral("silent"));
    noLineEnds = parser.isSet(QStringLiteral("no-line-ends"));

    if (parser.isSet(QStringLiteral("rate"))) {
        bool ok = false;
        rate = parser.value(QStringLiteral("rate")).toDouble(&ok);
        if (!ok || !(rate > 0.0) || rate > PhysicalMaxRate) {
            *error = QStringLiteral("--rate wants a number above 0 and at most %1, not \"%2\"")
                         .arg(PhysicalMaxRate)
                         .arg(parser.value(QStringLiteral("rate")));
            return false;
        }
    }
    qint64 value = firmware;
    if (!ReadWhole(parser, QStringLiteral("firmware"), 0, 99999, &value, error))
        return false;
    firmware = int(value);
    firmwareGiven = parser.isSet(QStringLiteral("firmware"));
    value = 0;
    if (!ReadWhole(parser, QStringLiteral("bad-checksum-every"), 1, 1000000, &value, error))
        return false;
    badChecksumEvery = int(value);
    value = 0;
    if (!ReadWhole(parser, QStringLiteral("wrong-fields-every"), 1, 1000000, &value, error))
        return false;
    wrongFieldsEvery = int(value);
    if (!ReadWhole(parser, QStringLiteral("count"), 0, std::numeric_limits<qint64>::max(), &count,
                   error))
        return false;
    value = 0;
    if (!ReadWhole(parser, QStringLiteral("seed"), 0, 4294967295LL, &value, error))
        return false;
    seed = quint32(value);
    seedGiven = parser.isSet(QStringLiteral("seed"));
    return true;
}
