#include "service/Service.h"

#include "platform/Version.h"
#include "service/JournalSink.h"
#include "service/ServicePrefs.h"

Service::Service(const JournalSink& journal, const ServicePrefs& prefs, QObject* parent)
    : QObject(parent), pJournal(journal), pPrefs(prefs) {}

Service::~Service() {
    Stop();
}

void Service::Start() {
    if (pRunning)
        return;
    pRunning = true;
    pJournal.Write(
        JournalSink::Info,
        QStringLiteral("Ventaro service %1 started: preferences \"%2\", port \"%3\".")
            .arg(platform::version::ShortVersion(), pPrefs.FilePath(), pPrefs.PortName()));
}

void Service::Stop() {
    if (!pRunning)
        return;
    pRunning = false;
    pJournal.Write(JournalSink::Info, QStringLiteral("Ventaro service stopped."));
}
