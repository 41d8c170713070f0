// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/wndMain.h"
#include "web/ServicePage.h"

#include "prefs/Settings.h"

#include "output/StationOutput.h"
#include "platform/ControlText.h"
#include "platform/Platform.h"
#include "station/StationHealthTracker.h"
#include "ui/alerts/AlertsTray.h"
#include "ui/history/HistoryWindow.h"
#include "ui/main/Compass.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

using controls::SetTextSize;

// Control positions are given in window coordinates; a control inside a group box is placed
// relative to the box.
QRect Inside(const QWidget* box, int left, int top, int width, int height) {
    return QRect(left - box->x(), top - box->y(), width, height);
}

// Labels of this window are centred vertically in their place.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& place,
                  Qt::Alignment alignment, int pixels, bool bold = false) {
    return controls::MakeLabel(parent, name, text, place, alignment | Qt::AlignVCenter, pixels,
                               bold);
}

} // namespace

wndMain::wndMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("wndMain"));
    pStation = new WindStation(this);
    pStation->setObjectName(QStringLiteral("myStation"));
    Layout();
    CreateControls();
    AddMenuHandlers();
    ShowStation();
}

wndMain::~wndMain() {
    // The station and its receiver must not call back into a window that is going away.
    disconnect(pStation, nullptr, this, nullptr);
    delete pStation;
    pStation = nullptr;
}

void wndMain::ShowStation() {
    WindStation* station = pStation;
    connect(station, &WindStation::messageForUser, this, [this](const QString& text) {
        // The board held by the service on this computer: its page shows the wind instead.
        if (text.startsWith(QLatin1String("Connection Failed: Serial Port could not be opened."))) {
            const QString port = pStation->PortName().isEmpty() ? settings::SerialPortStr.Text()
                                                                : pStation->PortName();
            const ServicePage::Note note = ServicePage::FindNote(port);
            const QString held = QStringLiteral(
                "The board is being read by the Ventaro service running on this computer.");
            const QString command = ServicePage::StopCommand(note.unit);
            if (note.Found() && !note.address.isEmpty()) {
                if (platform::dialogs().AskAction(
                        held,
                        QStringLiteral("Its live page shows the wind at %1. This window can read "
                                       "the board only while the service is stopped (%2).")
                            .arg(note.address, command),
                        QStringLiteral("Open the Page"), QStringLiteral("Close"), this))
                    platform::OpenUrlOrSay(note.address, this);
                return;
            }
            if (note.Found()) {
                platform::dialogs().Message(
                    held + QStringLiteral(" This window can read the board only while the "
                                          "service is stopped (%1).")
                               .arg(command),
                    this);
                return;
            }
        }
        platform::dialogs().Message(text, this);
    });
    connect(station, &WindStation::connectionChanged, this, &wndMain::Station_ConnectionChanged);
    connect(station, &WindStation::watchdogTicked, this, &wndMain::Station_WatchdogTicked);
    connect(station, &WindStation::readingTaken, this, &wndMain::ShowReading);
    // "Alarm On!" stays until the displays are reset: a new set-up of the station (saved
    // preferences) starts its alarm afresh but leaves the label. A reset asked for elsewhere
    // (the tray, the web API, Home Assistant) empties the read-outs as the button does.
    connect(station, &WindStation::resetRequested, this, &wndMain::ClearDisplays);
    connect(station, &WindStation::debugLine, this, &wndMain::logText);
    pTray = new AlertsTray(station, this, this);
    connect(pTray, &AlertsTray::quitRequested, this, &wndMain::Quit);
    connect(pTray, &AlertsTray::goNoGoRequested, this, &wndMain::ViewGoNoGo_Action);
    pHealth = new StationHealthTracker(station, this);
    connect(station, &WindStation::outputMessage, this, &wndMain::Station_OutputMessage);
    // A network's state changes without a sentence (one switched on without its station id).
    connect(station, &WindStation::outputHealthChanged, this, [this] { ShowOutputStatus(); });
    // The station keeps the logging state. A request selects a logging button, whose action
    // asks the station; a change the station makes by itself (the firmware error ends a run)
    // is only shown.
    connect(station, &WindStation::loggingOnRequested, this, [this] { radOn->setChecked(true); });
    connect(station, &WindStation::loggingOffRequested, this, [this] { radOff->setChecked(true); });
    connect(station, &WindStation::loggingChanged, this, &wndMain::Station_LoggingChanged);
    // A board of the wrong kind is found inside a delivery; the window closes once that
    // delivery has returned.
    connect(station, &WindStation::quitRequested, this, &wndMain::Quit, Qt::QueuedConnection);
}

void wndMain::CreateControls() {
    pContent = new QWidget(this);
    pContent->setObjectName(QStringLiteral("content"));
    setCentralWidget(pContent);
    QWidget* w = pContent;

    myCompass = new Compass(w);
    myCompass->setObjectName(QStringLiteral("myCompass"));
    myCompass->move(1, 1);

    edtDebugLog = new QPlainTextEdit(w);
    edtDebugLog->setObjectName(QStringLiteral("edtDebugLog"));
    edtDebugLog->setReadOnly(true);
    edtDebugLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edtDebugLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtDebugLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edtDebugLog->setFrameShape(QFrame::StyledPanel);
    SetTextSize(edtDebugLog, 10);
    edtDebugLog->setVisible(false);

    GroupBox1 = new QGroupBox(QStringLiteral("Data Logging:"), w);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(283, 189, 119, 58);
    SetTextSize(GroupBox1, 12);

    radOn = new QRadioButton(QStringLiteral("On"), GroupBox1);
    radOn->setObjectName(QStringLiteral("radOn"));
    radOn->setGeometry(Inside(GroupBox1, 292, 216, 45, 20));
    SetTextSize(radOn, 12);

    radOff = new QRadioButton(QStringLiteral("Off"), GroupBox1);
    radOff->setObjectName(QStringLiteral("radOff"));
    radOff->setGeometry(Inside(GroupBox1, 343, 216, 45, 20));
    SetTextSize(radOff, 12);
    radOff->setChecked(true);
    // Connected after the initial selection: an action runs whenever its button becomes
    // selected, by a click or from code, and not when it is selected again.
    connect(radOn, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            radOn_Action();
    });
    connect(radOff, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            radOff_Action();
    });

    staWindSpeed = MakeLabel(w, QStringLiteral("staWindSpeed"), QStringLiteral("N/NW 100.7 Knots"),
                             QRect(283, 1, 300, 42), Qt::AlignLeft, 30, true);
    staWindSpeed->installEventFilter(this);
    pReadingFont = staWindSpeed->font();
    pReadingMetrics = QFontMetrics(pReadingFont);
    pFittedFont = pReadingFont;
    pFittedBase = pReadingFont;
    pStatusFont = pReadingFont;

    GroupBox2 = new QGroupBox(w);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(283, 47, 282, 135);
    SetTextSize(GroupBox2, 12);

    const char* captions[] = {"Maximum:", "Average:", "Minimum:"};
    for (int i = 0; i < 3; ++i) {
        pStaLabel[i] =
            MakeLabel(GroupBox2, QStringLiteral("staLabel"), QString::fromLatin1(captions[i]),
                      Inside(GroupBox2, 291, 62 + 28 * i, 70, 20), Qt::AlignRight, 12);
        pStaLabel[i]->setProperty("index", i);
    }
    const QString zero = QStringLiteral("0.0");
    staMax = MakeLabel(GroupBox2, QStringLiteral("staMax"), zero,
                       Inside(GroupBox2, 372, 62, 45, 20), Qt::AlignHCenter, 14, true);
    staAverage = MakeLabel(GroupBox2, QStringLiteral("staAverage"), zero,
                           Inside(GroupBox2, 372, 90, 45, 20), Qt::AlignHCenter, 14, true);
    staMin = MakeLabel(GroupBox2, QStringLiteral("staMin"), zero,
                       Inside(GroupBox2, 372, 118, 45, 20), Qt::AlignHCenter, 14, true);

    pshResetDisplays = new QPushButton(QStringLiteral("Reset Displays"), GroupBox2);
    pshResetDisplays->setObjectName(QStringLiteral("pshResetDisplays"));
    pshResetDisplays->setGeometry(Inside(GroupBox2, 429, 147, 124, 21));
    SetTextSize(pshResetDisplays, 12);
    connect(pshResetDisplays, &QPushButton::clicked, this, &wndMain::pshResetDisplays_Action);

    staMaxDT = MakeLabel(GroupBox2, QStringLiteral("staMaxDT"), QString(),
                         Inside(GroupBox2, 429, 62, 124, 20), Qt::AlignHCenter, 11);
    staSinceDT = MakeLabel(GroupBox2, QStringLiteral("staSinceDT"), QString(),
                           Inside(GroupBox2, 429, 90, 124, 20), Qt::AlignHCenter, 11);
    staMinDT = MakeLabel(GroupBox2, QStringLiteral("staMinDT"), QString(),
                         Inside(GroupBox2, 429, 118, 124, 20), Qt::AlignHCenter, 11);

    staAlarmMessage =
        MakeLabel(GroupBox2, QStringLiteral("staAlarmMessage"), QStringLiteral("Alarm On!"),
                  Inside(GroupBox2, 291, 147, 100, 20), Qt::AlignHCenter, 14, true);
    QPalette alarm = staAlarmMessage->palette();
    alarm.setColor(QPalette::WindowText, QColor(255, 0, 0));
    staAlarmMessage->setPalette(alarm);
    staAlarmMessage->setVisible(false);

    // The status line for the outputs' trouble, in the free corner beside "Data Logging:";
    // hidden while there is none.
    pStaOutputStatus = MakeLabel(w, QStringLiteral("staOutputStatus"), QString(),
                                 QRect(410, 189, 165, 70), Qt::AlignLeft, 11);
    pStaOutputStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pStaOutputStatus->setWordWrap(true);
    pStaOutputStatus->setVisible(false);

    chkLog = new QCheckBox(QStringLiteral("Log"), w);
    chkLog->setObjectName(QStringLiteral("chkLog"));
    chkLog->setGeometry(20, 265, 100, 20);
    chkLog->setVisible(false);

    pshClear = new QPushButton(QStringLiteral("Clear"), w);
    pshClear->setObjectName(QStringLiteral("pshClear"));
    pshClear->setGeometry(485, 265, 80, 20);
    pshClear->setVisible(false);
    connect(pshClear, &QPushButton::clicked, this, &wndMain::pshClear_Action);

    // Keyboard focus order; hidden controls are skipped by Qt, and the dial takes no focus.
    setTabOrder(edtDebugLog, radOn);
    setTabOrder(radOn, radOff);
    setTabOrder(radOff, pshResetDisplays);
    setTabOrder(pshResetDisplays, chkLog);
    setTabOrder(chkLog, pshClear);

    PlaceDebugControls();
}

QLabel* wndMain::staLabel(int index) const {
    return index >= 0 && index < int(pStaLabel.size()) ? pStaLabel[size_t(index)] : nullptr;
}

void wndMain::Station_OutputMessage(const StationMessage& message) {
    // News (the web page's address, a network's first success) is for the journal; the window's
    // log shows what went wrong or came right again.
    if (message.kind != StationMessage::Kind::Information)
        logText(message.text);
    if (message.source == QLatin1String("history")) {
        pHistoryMessage = message.text;
        if (pHistoryWindow)
            pHistoryWindow->ShowMessage(message.text);
        // Trouble with the history is told at once; that it is over only shows in the History
        // window.
        if (message.kind == StationMessage::Kind::Error ||
            message.kind == StationMessage::Kind::Warning)
            platform::dialogs().Message(message.text, this);
        return;
    }
    // The other outputs' words show beside what they are about, never in a box: the wind
    // log's reason for a failed write on the logging buttons.
    if (message.source == QLatin1String("wind log")) {
        GroupBox1->setToolTip(message.kind == StationMessage::Kind::Recovery ? QString()
                                                                             : message.text);
        return;
    }
    // The rest (the web page, MQTT, each network, alerts) on the window's status line: each
    // trouble stays until its output says, or shows, that it is over.
    pStatusLine.Take(message);
    ShowOutputStatus();
}

void wndMain::ShowOutputStatus() {
    if (!pStation)
        return;
    pStatusLine.Refresh(pStation->OutputsHealth());
    // The corner holds about three lines: each trouble in short ("Windy: no answer"), the
    // tooltip carries each whole message with what to do about it.
    const QString text = pStatusLine.Text();
    pStaOutputStatus->setText(text);
    pStaOutputStatus->setToolTip(pStatusLine.Details());
    pStaOutputStatus->setVisible(!text.isEmpty());
}

void wndMain::Station_LoggingChanged(bool on) {
    QRadioButton* shown = on ? radOn : radOff;
    if (shown->isChecked())
        return;
    // Shown without running the buttons' actions: the station has already done it.
    const QSignalBlocker blockOn(radOn);
    const QSignalBlocker blockOff(radOff);
    shown->setChecked(true);
    if (on)
        GroupBox1->setToolTip(QString());
}
