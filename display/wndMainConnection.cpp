// The main window's connection: opening, building the receiver and sensors from the settings,
// the one-second watchdog until the first accepted line, and finding a board again after it
// was unplugged.
#include "display/wndMain.h"

#include "app/App.h"
#include "app/Vendor.h"
#include "instrument/WeatherData.h"
#include "platform/Platform.h"
#include "platform/TextNumbers.h"
#include "platform/Version.h"
#include "prefs/PrefsModule.h"
#include "prefs/wndPrefs.h"
#include "sensors/WindDirectionSensor.h"
#include "sensors/WindSpeedSensor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

namespace {

// Line break inside message texts.
const QLatin1Char NewLine('\n');

QString Text(const char* key) {
    return PrefsModule::GetText(QString::fromLatin1(key));
}
qint32 Int32(const char* key) {
    return PrefsModule::GetInt32(QString::fromLatin1(key));
}

} // namespace

void wndMain::Event_Open() {
    QString title = QStringLiteral("Ventaro ") + platform::version::ShortVersion();
    if (TheApp().DebugMode)
        title += QStringLiteral("  DebugMode");
    setWindowTitle(title);

    if (TheApp().SerialPortIndex == -1) {
        // First launch, or the saved board is not plugged in: the user sets up the
        // preferences, whose Save runs Init (and whose Cancel quits).
        staWindSpeed->setText(QStringLiteral("First Launch"));
        platform::dialogs().Message(QStringLiteral("Please set up your preferences."), this);
        if (pClosed)
            return; // the application was asked to quit while the message was up
        auto* prefs = new wndPrefs(this, this);
        prefs->firstlaunch = true;
        prefs->init();
        prefs->open();
        return;
    }

    if (TheApp().DebugMode)
        ShowLog();
    else
        SetContentSize(NormalWidth, NormalHeight);
    const qint32 top = Int32("WindowTop:");
    const qint32 left = Int32("WindowLeft:");
    move(OnScreen(QPoint(left, top)));
    Init();
}

void wndMain::Init() {
    // A watchdog or a reconnection from an earlier set-up must not act on the new one, and
    // the new watchdog counts its own ticks: with the ticks of an earlier attempt still
    // counted, a board set up after a time-out would be judged (firmware, time-out) at its
    // first tick instead of after six and ten seconds.
    Timer2->stop();
    pReconnectTimer->stop();
    ConnectCounter = 0;

    myWindDirectionSensor = std::make_shared<WindDirectionSensor>(
        QStringLiteral("WindDir"), 1, Int32("DirAdjustVal:"), Int32("DirSmoothVal:"),
        Int32("MaxVoltCal"), Int32("MinVoltCal"),
        PrefsModule::GetBoolean(QStringLiteral("DirInvert")));
    const double rotorVal = PrefsModule::GetDouble(QStringLiteral("RotorVal:"));
    const QString units = Text("Units:");
    const qint32 alarmSpeed = Int32("AlarmSpeed:");
    myDisplaySpeedSensor = std::make_shared<WindSpeedSensor>(
        QStringLiteral("WindSpeedDisplay"), true, 0, rotorVal, units, alarmSpeed, 0);
    myLogSpeedSensor = std::make_shared<WindSpeedSensor>(
        QStringLiteral("WindSpeedLog"), true, 0, rotorVal, units, alarmSpeed, Int32("AveMethod:"));

    const qint32 index = TheApp().SerialPortIndex;
    pPortName = platform::serialPorts().Names().value(index);
    SetReceiver(new WeatherData(index, QStringLiteral(","), 4, this));

    edtDebugLog->clear();

    if (index == -1) {
        platform::dialogs().Message(
            QStringLiteral("Previous USB Ventaro Interface Board not found, please make sure it "
                           "is plugged in and then set up in your preferences."),
            this);
        return;
    }

    if (myWeatherData->Open()) {
        StartWatchdog();
        if (PrefsModule::GetBoolean(QStringLiteral("AutoLogStart:"))) {
            radOn->setChecked(true);
            LiveDisplayCounter = 0;
            LiveDisplayInterval = 0;
            const QString interval = Text("LiveDisplayInterval:");
            if (interval.compare(QStringLiteral("Off"), Qt::CaseInsensitive) != 0)
                LiveDisplayInterval = platform::ToInt32(platform::Val(interval));
        }
    } else {
        platform::dialogs().Message(
            QStringLiteral("Connection Failed: Serial Port could not be opened."), this);
        staWindSpeed->setText(QStringLiteral("Connection Failed"));
    }
}

void wndMain::Timer2_Action() {
    const QString shown = staWindSpeed->text();
    if (shown.size() <= 16)
        staWindSpeed->setText(shown + QLatin1Char('.'));
    else
        staWindSpeed->setText(QStringLiteral("Connecting"));
    ++ConnectCounter;

    const QString raw = myWeatherData ? myWeatherData->RawMessage() : QString();
    if (TheApp().DebugMode)
        logText(raw);

    // An older board announces itself with a banner of words rather than readings; its last
    // word is the firmware version.
    if (ConnectCounter >= 6 && raw.contains(QLatin1Char(' '))) {
        QString version = raw.split(QLatin1Char(' ')).constLast();
        version.remove(QStringLiteral("\r\n"));
        const QString message = QStringLiteral("Firmware Error: Firmware version ") + version +
                                QStringLiteral(" found.") + NewLine + QStringLiteral("Ventaro ") +
                                platform::version::ShortVersion() +
                                QStringLiteral(" requires firmware version 109 or higher.") +
                                NewLine + QStringLiteral("Please visit ") + Vendor::FirmwarePage() +
                                QStringLiteral(" and download the latest firmware and software.");
        if (TheApp().DebugMode)
            logText(message);
        Timer2->stop();
        QFont font = staWindSpeed->font();
        font.setPointSize(12);
        staWindSpeed->setFont(font);
        staWindSpeed->setText(QStringLiteral("Error: Firmware incompatibility"));
        // Stops logging whether or not it runs: the stop banner marks in the log where the
        // incompatible board was found. The radio buttons keep their state.
        StopLogging();
        if (myWeatherData)
            myWeatherData->Close();
        platform::dialogs().Message(message, this);
    }

    if (ConnectCounter > 10) {
        Timer2->stop();
        // The port stays open, so a reading may arrive while the message is up; it is not
        // then covered by the failure text.
        const QString before = staWindSpeed->text();
        platform::dialogs().Message(QStringLiteral("Connection timed out.") + NewLine +
                                        QStringLiteral("Please check your Preferences."),
                                    this);
        if (staWindSpeed->text() == before)
            staWindSpeed->setText(QStringLiteral("Failed to Connect!"));
    }
}

void wndMain::Event_Close() {
    QCoreApplication::quit();
}

void wndMain::SetReceiver(WeatherData* receiver) {
    ReleaseReceiver();
    myWeatherData = receiver;
    receiver->addObserver(this);
    connect(receiver, &WeatherData::deviceLost, this, &wndMain::Receiver_DeviceLost);
    // A board of the wrong kind asks to quit from inside a delivery; the window closes once
    // that delivery has returned.
    connect(receiver, &WeatherData::quitRequested, this, &wndMain::close, Qt::QueuedConnection);
}

void wndMain::ReleaseReceiver() {
    if (!myWeatherData)
        return;
    WeatherData* old = myWeatherData;
    myWeatherData = nullptr;
    disconnect(old, nullptr, this, nullptr);
    old->removeObserver(this);
    // The port is freed now, for the receiver that replaces this one; the object itself goes
    // once any of its calls still on the stack have returned.
    old->Close();
    old->deleteLater();
}

void wndMain::Receiver_DeviceLost() {
    // No watchdog message for a board that is known to be gone; statistics and logging go on
    // as through a quiet spell.
    Timer2->stop();
    staWindSpeed->setText(QStringLiteral("Connection Lost"));
    if (!pPortName.isEmpty())
        pReconnectTimer->start();
}

bool wndMain::PortPresent() const {
    // A device path (a simulated board, a port given by path) is there when the path
    // resolves; a system port is there when the system lists it.
    if (QDir::isAbsolutePath(pPortName))
        return QFileInfo::exists(pPortName);
    return platform::serialPorts().Present(pPortName);
}

void wndMain::Reconnect_Action() {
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
}

void wndMain::StartWatchdog() {
    // Each connection's watchdog counts its own ticks.
    ConnectCounter = 0;
    staWindSpeed->setText(QStringLiteral("Connecting"));
    Timer2->setInterval(1000);
    Timer2->start();
}

void wndMain::ShowMainWindow() {
    show();
    raise();
    activateWindow();
}

void wndMain::QuitApplication() {
    close();
}
