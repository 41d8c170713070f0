// SPDX-License-Identifier: GPL-3.0-or-later
// ventaro-service: the station without a display, for systemd. QtCore only.
#include "platform/Platform.h"
#include "platform/ShutdownSignals.h"
#include "platform/Version.h"
#include "service/ExitCodes.h"
#include "service/InstanceLock.h"
#include "service/JournalDialogs.h"
#include "service/JournalSink.h"
#include "service/Service.h"
#include "service/ServiceCheck.h"
#include "service/ServiceOptions.h"
#include "service/ServicePrefs.h"
#include "service/ServiceSetup.h"
#include "service/VerifyJobs.h"
#include "station/WindStation.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstring>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ventaro-service"));
    QCoreApplication::setApplicationVersion(platform::version::ShortVersion());

    // A journal that restarts closes the error output: the station goes on without it rather
    // than die of SIGPIPE at its next line.
    std::signal(SIGPIPE, SIG_IGN);
    JournalSink journal;
    journal.InstallMessageHandler();

    const ServiceOptions options = ServiceOptions::Parse(QCoreApplication::arguments());
    QTextStream out(stdout);
    switch (options.action) {
    case ServiceOptions::Action::Help:
    case ServiceOptions::Action::Version:
        out << options.output;
        return ExitCodes::Ok;
    case ServiceOptions::Action::Error:
        journal.Write(JournalSink::Error, options.output + QStringLiteral(" (see --help)"));
        return ExitCodes::Usage;
    case ServiceOptions::Action::VerifyJobs:
        return VerifyJobs::Run(WindStation::DefaultHistoryPath(), out);
    case ServiceOptions::Action::Check:
    case ServiceOptions::Action::Run:
    case ServiceOptions::Action::Setup:
        break;
    }

    // From here on every message box text of the program is a journal line.
    JournalDialogs dialogs(journal);
    platform::ScopedDialogs scopedDialogs(&dialogs);

    if (options.action == ServiceOptions::Action::Setup) {
        QTextStream in(stdin);
        return ServiceSetup::Run(options.configPath, in, out);
    }

    ServicePrefs prefs;
    prefs.SetFollowUrl(options.followUrl);
    QString error;
    if (!prefs.Load(options.configPath, &error)) {
        journal.Write(JournalSink::Error, error);
        return ExitCodes::Config;
    }
    for (const QString& warning : prefs.Warnings())
        journal.Write(JournalSink::Warning, warning);
    if (options.action == ServiceOptions::Action::Check)
        return ServiceCheck::Run(prefs, out);

    InstanceLock locks;
    // A follower holds no port.
    if ((prefs.FollowUrl().isEmpty() &&
         !locks.Take(QStringLiteral("port"), prefs.PortName(), &error)) ||
        (prefs.AutoLogStart() &&
         !locks.Take(QStringLiteral("wind log"), prefs.LogPath(), &error))) {
        journal.Write(JournalSink::Error, error);
        return ExitCodes::InUse;
    }

    Service service(journal, prefs);
    ShutdownSignals stopSignals;
    QObject::connect(&stopSignals, &ShutdownSignals::requested, &service, [&](int signalNumber) {
        journal.Write(JournalSink::Info, QStringLiteral("Stopping on SIG%1.")
                                             .arg(QString::fromLatin1(sigabbrev_np(signalNumber))));
        service.Stop();
        QCoreApplication::quit();
    });
    service.Start();
    const int code = QCoreApplication::exec();
    service.Stop();
    return code;
}
