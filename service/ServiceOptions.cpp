// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/ServiceOptions.h"

#include "platform/Version.h"

#include <QCommandLineParser>

ServiceOptions ServiceOptions::Parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Ventaro without a display: reads the wind instrument, logs and posts as the window "
        "does, and writes its messages to the journal."));
    const QCommandLineOption config(
        QStringLiteral("config"),
        QStringLiteral("Read the preferences from <file> (default: the window's "
                       "ventaroprefs.txt). The service only reads it; --setup writes it."),
        QStringLiteral("file"));
    const QCommandLineOption check(
        QStringLiteral("check"),
        QStringLiteral("Check the preferences and the port, print what would run, and exit (0 "
                       "when all is well)."));
    const QCommandLineOption debug(
        QStringLiteral("debug"),
        QStringLiteral("Debug mode: the raw lines at each watchdog tick and the log file's "
                       "texts go to the journal (as \"Debug.txt\" beside the program does)."));
    parser.addOption(config);
    parser.addOption(check);
    const QCommandLineOption setup(
        QStringLiteral("setup"),
        QStringLiteral("Ask in the terminal for the board's port, the unit, the wind log and "
                       "MQTT, and write a complete preferences file (the one of --config, or "
                       "the window's)."));
    parser.addOption(debug);
    const QCommandLineOption follow(
        QStringLiteral("follow"),
        QStringLiteral("Take the readings from another station's live stream instead of a "
                       "board: its page address, as a browser opens it "
                       "(http://mast.local:8470/?token=...). Overrides \"FollowUrl:\"."),
        QStringLiteral("address"));
    parser.addOption(follow);
    parser.addOption(setup);
    const QCommandLineOption verifyJobs(
        QStringLiteral("verify-jobs"),
        QStringLiteral("Check the hash chain of the go/no-go job records in the history file, "
                       "say which record was changed or removed, and exit (0 when intact, 65 "
                       "when a record does not check out)."));
    parser.addOption(verifyJobs);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();

    ServiceOptions options;
    if (!parser.parse(arguments)) {
        options.action = Action::Error;
        options.output = parser.errorText();
        return options;
    }
    if (parser.isSet(help)) {
        options.action = Action::Help;
        options.output = parser.helpText();
        return options;
    }
    if (parser.isSet(version)) {
        options.action = Action::Version;
        options.output =
            QStringLiteral("ventaro-service ") + platform::version::ShortVersion() + '\n';
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        options.action = Action::Error;
        options.output =
            QStringLiteral("Unexpected argument: ") + parser.positionalArguments().first();
        return options;
    }
    if (parser.isSet(config)) {
        options.configPath = parser.value(config);
        if (options.configPath.isEmpty()) {
            options.action = Action::Error;
            options.output = QStringLiteral("--config needs a file name");
            return options;
        }
    }
    if (parser.isSet(follow)) {
        options.followUrl = parser.value(follow).trimmed();
        if (options.followUrl.isEmpty()) {
            options.action = Action::Error;
            options.output = QStringLiteral("--follow needs a station's page address");
            return options;
        }
    }
    if (int(parser.isSet(check)) + int(parser.isSet(setup)) + int(parser.isSet(verifyJobs)) > 1) {
        options.action = Action::Error;
        options.output =
            parser.isSet(verifyJobs)
                ? QStringLiteral("--verify-jobs goes alone, without --check or --setup")
                : QStringLiteral("--check and --setup cannot be given together");
        return options;
    }
    options.action = parser.isSet(verifyJobs) ? Action::VerifyJobs
                     : parser.isSet(check)    ? Action::Check
                     : parser.isSet(setup)    ? Action::Setup
                                              : Action::Run;
    return options;
}
