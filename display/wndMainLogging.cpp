// The main window's wind log: starting and stopping a logging run, one line per tick, the
// logging buttons, and revealing the file.
#include "display/wndMain.h"

#include "app/App.h"
#include "logging/WindLogFile.h"
#include "logging/WindLogText.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "sensors/WindDirectionSensor.h"
#include "sensors/WindSpeedSensor.h"

#include <QFileInfo>
#include <QRadioButton>
#include <QTimer>

namespace {

QString LogPath() {
    return PrefsModule::GetText(QStringLiteral("WindDataFilePath:"));
}

} // namespace

void wndMain::StartLogging() {
    const QDateTime now = platform::clock().Now();
    WindLogFile::EnsureExists(LogPath());

    const auto log =
        std::make_shared<WindSpeedSensor>(QStringLiteral("WindSpeedLog"), true, 0,
                                          PrefsModule::GetDouble(QStringLiteral("RotorVal:")),
                                          PrefsModule::GetText(QStringLiteral("Units:")),
                                          PrefsModule::GetInt32(QStringLiteral("AlarmSpeed:")),
                                          PrefsModule::GetInt32(QStringLiteral("AveMethod:")));
    myLogSpeedSensor = log;

    // A write that fails has already told the user and switched logging off: the run ends
    // there, without the rest of its start block and without a timer.
    const QString end = WindLogText::LineEnding();
    const QString interval = PrefsModule::GetText(QStringLiteral("LogInterval:"));
    if (!LogToFile(end))
        return;
    if (!LogToFile(WindLogText::StartBanner(now, log->Units(), interval, log->GetAveMethStr()) +
                   end))
        return;
    if (!LogToFile(WindLogText::Header(log->GetHeaderString()) + end))
        return;

    Timer1->setInterval(WindLogText::PeriodMs(interval));
    Timer1->start();
}

void wndMain::StopLogging() {
    const QDateTime now = platform::clock().Now();
    // Readings of the unfinished interval are dropped without a line.
    myLogSpeedSensor.reset();
    const QString end = WindLogText::LineEnding();
    LogToFile(WindLogText::StopBanner(now) + end);
    LogToFile(end);
    Timer1->stop();
}

bool wndMain::LogToFile(const QString& text) {
    if (TheApp().DebugMode)
        logText(text);
    if (WindLogFile::Append(LogPath(), text))
        return true;
    // No further tick may run into the same failure while the message is up.
    Timer1->stop();
    platform::dialogs().Message(
        QStringLiteral("Can't find/write log file, please fix this in Preferences"), this);
    radOff->setChecked(true);
    return false;
}

void wndMain::Timer1_Action() {
    const QDateTime now = platform::clock().Now();
    const std::shared_ptr<WindSpeedSensor> log = myLogSpeedSensor;
    const std::shared_ptr<WindDirectionSensor> direction = myWindDirectionSensor;
    if (!log || !direction)
        return;
    const QString logString = log->GetLogString();
    const QString line = WindLogText::DataLine(now, logString, direction->GetDirectionAsText(),
                                               direction->GetDirectionAsDegrees());
    if (!LogToFile(line + WindLogText::LineEnding()))
        return; // logging is off now: no post, no reset
    if (PrefsModule::GetBoolean(QStringLiteral("PostInternet:"))) {
        pTickLogString = logString;
        LogToInternet();
        pTickLogString.clear();
    }
    log->Reset();
}

void wndMain::radOn_Action() {
    if (radOn->isChecked())
        StartLogging();
}

void wndMain::radOff_Action() {
    if (radOff->isChecked())
        StopLogging();
}

bool wndMain::staWindSpeed_MouseDown(int x, int y) {
    Q_UNUSED(x);
    Q_UNUSED(y);
    const QString path = LogPath();
    if (QFileInfo::exists(path))
        PrefsModule::Reveal(path);
    return false;
}

bool wndMain::LoggingOn() const {
    return radOn->isChecked();
}

void wndMain::SelectLoggingOff() {
    radOff->setChecked(true);
}
