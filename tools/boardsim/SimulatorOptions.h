// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

// The simulator's command line, parsed and checked.
struct SimulatorOptions {
    QString link;               // --link: a symlink to the device, replaced at each start
    double rate = 2.0;          // --rate: lines a second
    int firmware = 110;         // --firmware: the firmware field (and the banner's version)
    bool firmwareGiven = false; // --firmware was on the command line
    int badChecksumEvery = 0;   // --bad-checksum-every: every N-th line has a wrong checksum
    int wrongFieldsEvery = 0;   // --wrong-fields-every: every N-th line has 3 or 5 fields
    bool oldFirmware = false;   // --old-firmware: a space-separated banner instead of lines
    bool silent = false;        // --silent: send nothing
    bool noLineEnds = false;    // --no-line-ends: lines without CR LF
    QString replay;             // --replay: send the lines of this file
    qint64 count = -1;          // --count: stop sending after this many lines (-1: never)
    quint32 seed = 0;           // --seed: the random seed
    bool seedGiven = false;

    // The fastest a board can send at 57600 baud 8N1 (5760 bytes/s, ~19-byte lines).
    static constexpr double PhysicalMaxRate = 303.0;

    // Parses the arguments (argv[0] first). On a mistake returns false and sets `error`;
    // --help and --version print and exit inside, as QCommandLineParser does.
    bool Parse(const QStringList& arguments, QString* error);
};
