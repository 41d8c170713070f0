// SPDX-License-Identifier: GPL-3.0-or-later
// The station's connection: building the receiver and sensors from the settings, the
// one-second watchdog until the first accepted line, and finding a board again after it was
// unplugged.
#include "station/WindStation.h"

#include "follow/FollowLink.h"
#include "follow/FollowedSeconds.h"
#include "instrument/WeatherData.h"
#include "output/StationOutput.h"
#include "platform/Platform.h"
#include "platform/TextNumbers.h"
#include "platform/Vendor.h"
#include "platform/Version.h"
#include "prefs/Settings.h"
#include "station/SensorFactory.h"
#include "station/StationStartup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>

#include <unistd.h>

namespace {

const QLatin1Char NewLine('\n');

// The device file of a port: a path as given, or a system port's node under /dev.
QString DevicePath(const QString& portName) {
    return QDir::isAbsolutePath(portName) ? portName : QStringLiteral("/dev/") + portName;
}

// Why a port could not be opened, from what the system reported and nothing more: the device
// is not there, the user may not open it, another program holds the port's lock, or else the
// port's own error text. Empty when the system gave no reason.
QString OpenFailureReason(const QString& portName, const QSerialPort* port) {
    const QString path = DevicePath(portName);
    if (portName.isEmpty() || !QFileInfo::exists(path))
        return QStringLiteral("The port is gone: the board is unplugged or its device no "
                              "longer exists.");
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0 && errno == EACCES)
        return QStringLiteral("You have no permission to use the port: join the \"dialout\" "
                              "group (sudo usermod -aG dialout $USER), then log in again.");
    if (!port || port->error() == QSerialPort::NoError)
        return QString();
    // Qt's words when the port's lock file is held by another live process.
    const QString said = port->errorString();
    if (port->error() == QSerialPort::PermissionError &&
        said.contains(QLatin1String("locking the device")))
        return QStringLiteral("The port is in use by another program: close that program, or "
                              "choose another port.");
    return said;
}

} // namespace

WindStation::WindStation(QObject* parent) : QObject(parent) {
    pStartedAt = platform::clock().NowUtc();
    AddOutputs();
    pTimer2 = new QTimer(this);
    pTimer2->setObjectName(QStringLiteral("Timer2"));
    pTimer2->setInterval(3000);
    connect(pTimer2, &QTimer::timeout, this, &WindStation::Timer2_Action);

    pReconnectTimer = new QTimer(this);
    pReconnectTimer->setObjectName(QStringLiteral("ReconnectTimer"));
    pReconnectTimer->setInterval(ReconnectPollMs);
    connect(pReconnectTimer, &QTimer::timeout, this, &WindStation::Reconnect_Action);

    pSilenceTimer = new QTimer(this);
    pSilenceTimer->setObjectName(QStringLiteral("SilenceTimer"));
    pSilenceTimer->setInterval(1000);
    connect(pSilenceTimer, &QTimer::timeout, this, &WindStation::Silence_Check);
}

WindStation::~WindStation() {
    // The receiver must not call back into a station that is going away.
    ReleaseReceiver();
    if (pFollow)
        disconnect(pFollow.get(), nullptr, this, nullptr);
    // Outputs go before the members they were given a view of, the last added first.
    while (!pOutputs.empty())
        pOutputs.pop_back();
}

WeatherData* WindStation::myWeatherData() const {
    return pWeatherData;
}

void WindStation::Init(qint32 portIndex) {
    // A watchdog or a reconnection from an earlier set-up must not act on the new one, and
    // the new watchdog counts its own ticks: with the ticks of an earlier attempt still
    // counted, a board set up after a time-out would be judged (firmware, time-out) at its
    // first tick instead of after six and ten seconds.
    pTimer2->stop();
    pReconnectTimer->stop();
    pConnectCounter = 0;
    StopFollowing();

    pWindDirectionSensor = SensorFactory::MakeDirectionSensor();
    pDisplaySpeedSensor = SensorFactory::MakeDisplaySpeedSensor();
    // The new display sensor starts without an alarm.
    SetAlarmLatched(false);
    // The outputs follow the settings as they are now (the wind log's idle sensor is made
    // afresh; unchanged settings keep a running connection).
    ApplyOutputSettings();

    pPortName = platform::serialPorts().Names().value(portIndex);
    SetReceiver(new WeatherData(portIndex, QStringLiteral(","), 4, this));
    pAutoLogPending = false;

    if (portIndex == -1) {
        SetState(Connection::NoBoard, QString());
        // The saved board may be plugged in while the message is up, or later: it is looked
        // for by its saved name from now on.
        pPortName = settings::SerialPortStr.Text();
        LookForPort();
        Tell(QStringLiteral("Previous USB Ventaro Interface Board not found, please make sure it "
                            "is plugged in and then set up in your preferences."),
             Severity::Error);
        return;
    }

    if (pWeatherData->Open()) {
        StartWatchdog();
        AutoStartLogging();
    } else {
        // The board may not be plugged in yet: it is looked for from the moment the message
        // is raised, and logging starts as set when it comes.
        const QPointer<WeatherData> failed = pWeatherData;
        LookForPort();
        const QString reason = OpenFailureReason(pPortName, pWeatherData);
        Tell(QStringLiteral("Connection Failed: Serial Port could not be opened.") +
                 (reason.isEmpty() ? QString() : NewLine + reason),
             Severity::Error);
        // Unless the board came while the message was up.
        if (pWeatherData == failed)
            SetState(Connection::Failed, QStringLiteral("Connection Failed"));
    }
}

void WindStation::LookForPort() {
    if (pPortName.isEmpty())
        return;
    pAutoLogPending = true;
    pReconnectTimer->start();
}

void WindStation::AutoStartLogging() {
    pAutoLogPending = false;
    if (!settings::AutoLogStart.Boolean())
        return;
    emit loggingOnRequested();
}

void WindStation::Timer2_Action() {
    emit watchdogTicked();
    ++pConnectCounter;

    const QString raw = RawMessage();
    Debug(raw);

    // An older board announces itself with a banner of words rather than readings; its last
    // word is the firmware version.
    if (pConnectCounter >= 6 && raw.contains(QLatin1Char(' '))) {
        QString version = raw.split(QLatin1Char(' ')).constLast();
        version.remove(QStringLiteral("\r\n"));
        const QString message = QStringLiteral("Firmware Error: Firmware version ") + version +
                                QStringLiteral(" found.") + NewLine + QStringLiteral("Ventaro ") +
                                platform::version::ShortVersion() +
                                QStringLiteral(" requires firmware version 109 or higher.") +
                                NewLine + QStringLiteral("Please visit ") + Vendor::FirmwarePage() +
                                QStringLiteral(" and download the latest firmware and software.");
        Debug(message);
        pTimer2->stop();
        SetState(Connection::FirmwareError, QStringLiteral("Error: Firmware incompatibility"));
        // Stops a logging run that is going: its stop banner marks in the log where the
        // incompatible board was found.
        Log().StopLogging();
        if (pWeatherData)
            pWeatherData->Close();
        Tell(message, Severity::Error);
    }

    if (pConnectCounter > 10) {
        pTimer2->stop();
        // The port stays open, so a reading may arrive while the message is up; it is not
        // then covered by the failure text.
        const QPointer<WeatherData> attempt = pWeatherData;
        Tell(QStringLiteral("Connection timed out.") + NewLine +
                 QStringLiteral("Please check your Preferences."),
             Severity::Error);
        // Only the attempt that timed out is labelled: a reading that came meanwhile is not
        // covered by the failure text, a board pulled out meanwhile is lost, and one plugged
        // in again (or set up anew) meanwhile is a new attempt with its own watchdog.
        if (pWeatherData == attempt &&
            (pState == Connection::Connecting || pState == Connection::FirmwareError))
            SetState(Connection::TimedOut, QStringLiteral("Failed to Connect!"));
    }
}

void WindStation::Close() {
    ReleaseReceiver();
    StopFollowing();
    // Nothing may tick into a station that is closing.
    pTimer2->stop();
    pReconnectTimer->stop();
    pSilenceTimer->stop();
    pState = Connection::Idle;
}

void WindStation::SetReceiver(WeatherData* receiver) {
    ReleaseReceiver();
    pWeatherData = receiver;
    receiver->addObserver(this);
    connect(receiver, &WeatherData::deviceLost, this, &WindStation::Receiver_DeviceLost);
    // A board of the wrong kind is found from inside a delivery: the user is told there, and
    // the quit request is acted on once that delivery has returned.
    connect(receiver, &WeatherData::wrongBoard, this, [this](const QString& text) {
        const QPointer<WindStation> self(this);
        Tell(text, Severity::Error);
        if (self)
            emit quitRequested();
    });
}

void WindStation::ReleaseReceiver() {
    if (!pWeatherData)
        return;
    WeatherData* old = pWeatherData;
    pWeatherData = nullptr;
    disconnect(old, nullptr, this, nullptr);
    old->removeObserver(this);
    // The port is freed now, for the receiver that replaces this one; the object itself goes
    // once any of its calls still on the stack have returned.
    old->Close();
    old->deleteLater();
}

void WindStation::Receiver_DeviceLost() {
    // No watchdog message for a board that is known to be gone; statistics and logging go on
    // as through a quiet spell.
    pTimer2->stop();
    SetState(Connection::Lost, QStringLiteral("Connection Lost"));
    if (!pPortName.isEmpty())
        pReconnectTimer->start();
}

bool WindStation::PortPresent() const {
    return StationStartup::PortPresent(pPortName);
}

void WindStation::Reconnect_Action() {
    if (!PortPresent())
        return;
    auto* receiver = new WeatherData(pPortName, QStringLiteral(","), 4, this);
    if (!receiver->Open()) {
        // Not ready yet (the device node may appear before it can be opened): look again.
        delete receiver;
        return;
    }
    pReconnectTimer->stop();
    SetReceiver(receiver);
    // Watched as after Init.
    StartWatchdog();
    if (pAutoLogPending)
        AutoStartLogging();
}

void WindStation::Silence_Check() {
    // A board that stopped still has its last seconds judged and handed over.
    if (pHaveReading)
        TickQuality();
    if (pFollowSeconds)
        HandOverFollowed(
            pFollowSeconds->Take(platform::clock().NowUtc().toMSecsSinceEpoch() + pFollowOffsetMs));
    if (pState != Connection::Live || !pLastLineTime.isValid())
        return;
    if (pLastLineTime.msecsTo(platform::clock().NowUtc()) >= SilentAfterMs)
        SetState(Connection::Silent, QString());
}

void WindStation::StartWatchdog() {
    // Each connection's watchdog counts its own ticks.
    pConnectCounter = 0;
    SetState(Connection::Connecting, QStringLiteral("Connecting"));
    pTimer2->setInterval(1000);
    pTimer2->start();
}

void WindStation::SetState(Connection state, const QString& text) {
    pState = state;
    // Silence is watched only while lines arrive.
    if (state != Connection::Live)
        pSilenceTimer->stop();
    else if (!pSilenceTimer->isActive())
        pSilenceTimer->start();
    emit connectionChanged(state, text);
    for (const auto& output : pOutputs)
        output->ConnectionChanged(state);
}

void WindStation::Tell(const QString& text, Severity severity) {
    emit messageForUser(text, severity);
}

void WindStation::Debug(const QString& text) {
    if (pDebugMode)
        emit debugLine(text);
}
