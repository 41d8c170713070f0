// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/Service.h"

#include "logging/WindLogText.h"
#include "output/StationMessage.h"
#include "output/StationReading.h"
#include "platform/Platform.h"
#include "platform/Version.h"
#include "prefs/Settings.h"
#include "service/JournalSink.h"
#include "service/ServicePrefs.h"
#include "station/StationStartup.h"
#include "web/ServicePage.h"
#include "web/WebOutput.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>

namespace {

JournalSink::Priority PriorityOf(StationMessage::Kind kind) {
    switch (kind) {
    case StationMessage::Kind::Error:
        return JournalSink::Error;
    case StationMessage::Kind::Warning:
        return JournalSink::Warning;
    case StationMessage::Kind::Recovery:
        return JournalSink::Notice;
    case StationMessage::Kind::Information:
        break;
    }
    return JournalSink::Info;
}

JournalSink::Priority PriorityOf(WindStation::Severity severity) {
    switch (severity) {
    case WindStation::Severity::Error:
        return JournalSink::Error;
    case WindStation::Severity::Warning:
        return JournalSink::Warning;
    case WindStation::Severity::Info:
        break;
    }
    return JournalSink::Info;
}

// The broker refused the station's login: the file's user name and password are to blame.
bool MqttLoginRefused(const StationMessage& message) {
    return message.source == QLatin1String("mqtt") &&
           (message.text.contains(QLatin1String("refused: bad user or password")) ||
            message.text.contains(QLatin1String("refused: not authorised")));
}

} // namespace

QString Service::JournalText(const StationMessage& message) const {
    // Someone with only a terminal mends the preferences file by its keys.
    if (MqttLoginRefused(message))
        return message.text +
               QStringLiteral(" Check \"MqttUser:\" and \"MqttPassword:\" in \"%1\".")
                   .arg(pPrefs.FilePath());
    return message.text;
}

Service::Service(const JournalSink& journal, const ServicePrefs& prefs, QObject* parent)
    : QObject(parent), pJournal(journal), pPrefs(prefs), pStation(new WindStation(this)),
      pLookTimer(new QTimer(this)), pRetryTimer(new QTimer(this)) {
    pLookTimer->setInterval(LookForBoardMs);
    connect(pLookTimer, &QTimer::timeout, this, &Service::LookForBoard);
    pRetryTimer->setInterval(RetryRefusedBoardMs);
    pRetryTimer->setSingleShot(true);
    connect(pRetryTimer, &QTimer::timeout, this, &Service::LookForBoard);

    // Debug mode as the window has it: "Debug.txt" beside the executable, or --debug.
    pStation->SetDebugMode(StationStartup::DebugRequested(QCoreApplication::arguments()));
    connect(pStation, &WindStation::messageForUser, this, &Service::Station_Message);
    connect(pStation, &WindStation::connectionChanged, this, &Service::Station_ConnectionChanged);
    connect(pStation, &WindStation::loggingOnRequested, this, &Service::Station_LoggingOn);
    connect(pStation, &WindStation::loggingOffRequested, this, &Service::Station_LoggingOff);
    connect(pStation, &WindStation::logLineWritten, this, &Service::Station_LogLine);
    connect(pStation, &WindStation::alarmChanged, this,
            [this](bool latched) { pAlarmToTell = latched; });
    connect(pStation, &WindStation::readingTaken, this, &Service::Station_Reading);
    // The outputs' words (history, MQTT, the wind log, ...) by their kind.
    connect(pStation, &WindStation::outputMessage, this, [this](const StationMessage& message) {
        pJournal.Write(PriorityOf(message.kind), JournalText(message));
    });
    // No one is at the service's side to fix a log file: a failed write is said once and the
    // file tried again until it can be written, when logging resumes with a new start block.
    pStation->Log().SetRetryAfterFailure(RetryLogMs);
    connect(pStation, &WindStation::debugLine, this,
            [this](const QString& text) { pJournal.Write(JournalSink::Debug, text); });
    // Who reset the read-out from afar.
    connect(pStation, &WindStation::resetRequested, this, [this](const QString& who) {
        pJournal.Write(
            JournalSink::Notice,
            QStringLiteral("The maximum, minimum and alarm were reset (asked by %1).").arg(who));
    });
    // Acted on once the delivery that found the wrong board has returned.
    connect(pStation, &WindStation::quitRequested, this, &Service::Station_WrongBoard,
            Qt::QueuedConnection);
}

Service::~Service() {
    Stop();
}

void Service::Start() {
    if (pRunning)
        return;
    pRunning = true;
    const QString follow = pPrefs.FollowUrl();
    pJournal.Write(
        JournalSink::Info,
        follow.isEmpty()
            ? QStringLiteral("Ventaro service %1 started: preferences \"%2\", port \"%3\".")
                  .arg(platform::version::ShortVersion(), pPrefs.FilePath(), pPrefs.PortName())
            : QStringLiteral("Ventaro service %1 started: preferences \"%2\", following the "
                             "station at %3.")
                  .arg(platform::version::ShortVersion(), pPrefs.FilePath(),
                       FollowLinkAddress(follow)));
    // The wind history, as the window keeps it; its messages reach the journal.
    pStation->StartHistory();
    pStation->ApplyOutputSettings();
    // A window started on this computer finds the service holding its board, and its page
    // when one is served.
    QString page;
    if (const WebOutput* web = pStation->Output<WebOutput>(); web && web->Serving())
        page = web->Addresses().constLast();
    if (!follow.isEmpty()) {
        // Another station's stream takes the board's place: no port to look for or note.
        pStation->Follow(follow);
        return;
    }
    pPageNoted = ServicePage::Write(pPrefs.PortName(), page);
    LookForBoard();
}

void Service::Stop() {
    if (!pRunning)
        return;
    pRunning = false;
    pLookTimer->stop();
    pRetryTimer->stop();
    // As the window closes: the port first, then the log's stop banner.
    pStation->Close();
    pStation->StopOutputs();
    if (pPageNoted) {
        ServicePage::Remove(pPrefs.PortName());
        pPageNoted = false;
    }
    pStation->Log().StopLogging();
    pJournal.Write(JournalSink::Info, QStringLiteral("Ventaro service stopped."));
}

qint32 Service::PortIndex() const {
    const QString name = pPrefs.PortName();
    return StationStartup::PortPresent(name) ? StationStartup::FindPort(name) : -1;
}

void Service::LookForBoard() {
    if (!pRunning)
        return;
    const qint32 index = PortIndex();
    if (index < 0) {
        if (!pToldWaiting) {
            pToldWaiting = true;
            pJournal.Write(JournalSink::Warning,
                           QStringLiteral("Waiting for the board on port \"%1\": it is not "
                                          "there; looking for it every %2 seconds.")
                               .arg(pPrefs.PortName())
                               .arg(LookForBoardMs / 1000));
        }
        if (!pLookTimer->isActive())
            pLookTimer->start();
        return;
    }
    pLookTimer->stop();
    if (pToldWaiting) {
        pToldWaiting = false;
        pJournal.Write(JournalSink::Info,
                       QStringLiteral("The board's port \"%1\" is there.").arg(pPrefs.PortName()));
    }
    pStation->Init(index);
}

void Service::RetryLater() {
    if (!pRunning || pRetryTimer->isActive())
        return;
    pRetrying = true;
    pRetryTimer->start();
    // Said after the station's own message about the refusal, which follows this state.
    QTimer::singleShot(0, this, [this] {
        pJournal.Write(JournalSink::Info,
                       QStringLiteral("Looking at the board again in %1 seconds.")
                           .arg(RetryRefusedBoardMs / 1000));
    });
}

void Service::Station_Message(const QString& text, WindStation::Severity severity) {
    if (pRetrying && text == pLastRefusal) {
        pJournal.Write(JournalSink::Info, QStringLiteral("Still: ") + text);
        return;
    }
    if (severity == WindStation::Severity::Error)
        pLastRefusal = text;
    pJournal.Write(PriorityOf(severity), text);
}

void Service::Station_ConnectionChanged(WindStation::Connection state, const QString& text) {
    Q_UNUSED(text) // the window's label; the journal has its own words for each state
    if (!pPrefs.FollowUrl().isEmpty()) {
        FollowLinkChanged(state);
        return;
    }
    const QString line =
        StationState::JournalLine(state, pPrefs.PortName(), WindStation::ReconnectPollMs / 1000);
    switch (state) {
    case WindStation::Connection::Connecting:
        pJournal.Write(JournalSink::Info, line);
        break;
    case WindStation::Connection::Live:
        pRetrying = false;
        pLastRefusal.clear();
        pJournal.Write(JournalSink::Info, line);
        if (pLogDeferred) {
            pLogDeferred = false;
            Station_LoggingOn();
        }
        break;
    case WindStation::Connection::Lost:
    case WindStation::Connection::Silent:
        pJournal.Write(JournalSink::Warning, line);
        break;
    case WindStation::Connection::TimedOut:
        // The port stays open: a board that starts talking later is taken as it comes.
        pJournal.Write(JournalSink::Warning, line);
        break;
    case WindStation::Connection::FirmwareError:
        // The station has stopped a logging run that was going (its stop banner marks the
        // place in the log) and closed the port. A refusal seen again while retrying is no
        // news.
        pJournal.Write(pRetrying ? JournalSink::Info : JournalSink::Warning, line);
        RetryLater();
        break;
    case WindStation::Connection::Failed:
        // The station looks for a port that would not open every two seconds, and starts
        // logging as set once it opens.
        pJournal.Write(JournalSink::Warning, line);
        break;
    case WindStation::Connection::NoBoard:
    case WindStation::Connection::Idle:
        break;
    }
}

QString Service::FollowLinkAddress(const QString& pageAddress) {
    // The token stays out of the journal.
    QUrl url(pageAddress);
    url.setQuery(QString());
    return url.toString(QUrl::RemoveUserInfo);
}

void Service::FollowLinkChanged(WindStation::Connection state) {
    const QString address = FollowLinkAddress(pPrefs.FollowUrl());
    switch (state) {
    case WindStation::Connection::Connecting:
        pJournal.Write(JournalSink::Info,
                       QStringLiteral("Connecting to the station at %1.").arg(address));
        break;
    case WindStation::Connection::Live:
        if (pLogDeferred) {
            pLogDeferred = false;
            Station_LoggingOn();
        }
        pJournal.Write(JournalSink::Info, QStringLiteral("%1: readings arrive from %2.")
                                              .arg(pStation->ConnectionHeading(), address));
        break;
    case WindStation::Connection::Lost:
    case WindStation::Connection::Failed:
        pJournal.Write(JournalSink::Warning,
                       QStringLiteral("%1: the link to the station at %2 went away (%3); trying "
                                      "again.")
                           .arg(state == WindStation::Connection::Lost
                                    ? QStringLiteral("Connection Lost")
                                    : QStringLiteral("Connection Failed"),
                                address, pStation->FollowProblem()));
        break;
    case WindStation::Connection::Silent:
        pJournal.Write(JournalSink::Warning,
                       QStringLiteral("The station at %1 sends no readings.").arg(address));
        break;
    default:
        break;
    }
}

void Service::Station_LoggingOn() {
    if (pStation->Log().Logging())
        return;
    if (pRetrying) {
        pLogDeferred = true;
        return;
    }
    pReadingsSinceTick = 0;
    pJournal.Write(JournalSink::Info,
                   QStringLiteral("Logging to \"%1\" every %2 minutes.")
                       .arg(pStation->Log().LogPath(),
                            WindLogText::IntervalInUse(settings::LogInterval.Text())));
    pStation->StartLogging();
}

void Service::Station_LoggingOff() {
    // Asked only without a retry period: the run ends with its stop banner, as when the
    // window's Off button is selected.
    pStation->Log().StopLogging();
}

void Service::Station_LogLine(const QString& line) {
    pJournal.Write(JournalSink::Info, QStringLiteral("Logged %1 (%2 readings): %3")
                                          .arg(pStation->Log().LogPath())
                                          .arg(pReadingsSinceTick)
                                          .arg(line));
    pReadingsSinceTick = 0;
}

void Service::Station_Reading(const StationReading& reading) {
    // Readings are counted, not logged one by one: each log line's summary says how many.
    ++pReadingsSinceTick;
    if (pAlarmToTell) {
        pAlarmToTell = false;
        pJournal.Write(JournalSink::Warning,
                       QStringLiteral("Alarm On! Wind speed %1 %2 reached the alarm speed %3 %2.")
                           .arg(reading.speed, 0, 'f', 1)
                           .arg(reading.units, settings::AlarmSpeed.Text()));
    }
}

void Service::Station_WrongBoard() {
    // The window quits here; a service that exited would be started again at once by systemd,
    // so it closes the port and looks again later.
    pStation->Close();
    RetryLater();
}
