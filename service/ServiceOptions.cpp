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
                       "ventaroprefs.txt). The file is never written."),
        QStringLiteral("file"));
    const QCommandLineOption check(
        QStringLiteral("check"),
        QStringLiteral("Check the preferences and the port, print what would run, and exit (0 "
                       "when all is well)."));
    parser.addOption(config);
    parser.addOption(check);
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
    options.action = parser.isSet(check) ? Action::Check : Action::Run;
    return options;
}
