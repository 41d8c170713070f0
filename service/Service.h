#pragma once
#include <QObject>

class JournalSink;
class ServicePrefs;

// The running service: the station core on the saved port, with everything it reports turned
// into journal lines. Start once; Stop (any number of times) ends the session in order.
class Service : public QObject {
    Q_OBJECT
public:
    Service(const JournalSink& journal, const ServicePrefs& prefs, QObject* parent = nullptr);
    ~Service() override;

    void Start();
    void Stop();

private:
    const JournalSink& pJournal;
    const ServicePrefs& pPrefs;
    bool pRunning = false;
};
