// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>
#include <QStringList>

// The command line of ventaro-service: what to do, and which preferences file to read.
struct ServiceOptions {
    enum class Action {
        Run,        // run the station until a stop signal
        Check,      // --check: validate the preferences and the port, say what would run, exit
        Setup,      // --setup: ask for the settings in the terminal and write the preferences file
        VerifyJobs, // --verify-jobs: check the job records' hash chain, say which fails, exit
        Help,       // --help: `output` holds the help text
        Version,    // --version: `output` holds the version line
        Error,      // a bad command line: `output` holds the message
    };
    Action action = Action::Run;
    // The preferences file given with --config, or empty for the window's file.
    QString configPath;
    // --follow: another station's page address whose stream takes the board's place.
    QString followUrl;
    QString output;

    // Reads `arguments` (the program name first, as in argv).
    static ServiceOptions Parse(const QStringList& arguments);
};
