// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mqtt/wndHomeAutomation.h"

#include "mqtt/MqttClient.h"
#include "mqtt/MqttPayloads.h"
#include "mqtt/MqttPublisher.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/StationName.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The helper sets the object name and returns the same pointer, so a widget can be built and named
// in one expression. The name is what lets the widget be found by name later.
template <typename T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace

// `running` may be null. In that case no state signal is connected and the connection line reads
// "off".
wndHomeAutomation::wndHomeAutomation(MqttPublisher* running, QWidget* parent)
    : QDialog(parent), pRunning(running) {
    setObjectName(QStringLiteral("wndHomeAutomation"));
    setWindowTitle(QStringLiteral("Home Automation"));
    // Wide enough for a broker's name, a CA file's path and the hints in the empty fields.
    setMinimumWidth(440);
    // The controls must exist before ShowRunningState writes into the state label.
    BuildControls();
    if (pRunning)
        connect(pRunning, &MqttPublisher::stateChanged, this, &wndHomeAutomation::ShowRunningState);
    ShowRunningState();
}

// The destructor is defined here, where MqttClient is a complete type, so the unique_ptr held in
// pTest can destroy it.
wndHomeAutomation::~wndHomeAutomation() = default;

// The widgets are made without parents. Installing the layout on this dialog reparents them all to
// it.
void wndHomeAutomation::BuildControls() {
    pChkMqttEnabled =
        Named(new QCheckBox(QStringLiteral("Publish to an MQTT broker")), "chkMqttEnabled");
    pEdtMqttHost = Named(new QLineEdit, "edtMqttHost");
    pEdtMqttHost->setPlaceholderText(QStringLiteral("broker host name or address"));
    pEdtMqttPort = Named(new QSpinBox, "edtMqttPort");
    // The port range, 1 to 65535, rules out port 0.
    pEdtMqttPort->setRange(1, 65535);
    pEdtMqttUser = Named(new QLineEdit, "edtMqttUser");
    pEdtMqttPassword = Named(new QLineEdit, "edtMqttPassword");
    pEdtMqttPassword->setEchoMode(QLineEdit::Password);
    pChkMqttTLS = Named(new QCheckBox(QStringLiteral("Use TLS")), "chkMqttTLS");
    pEdtMqttCAFile = Named(new QLineEdit, "edtMqttCAFile");
    pEdtMqttCAFile->setPlaceholderText(QStringLiteral("empty: the system's certificates"));
    pEdtMqttBaseTopic = Named(new QLineEdit, "edtMqttBaseTopic");
    pEdtMqttInterval = Named(new QSpinBox, "edtMqttInterval");
    // The publish interval runs from 1 second to 1 hour.
    pEdtMqttInterval->setRange(1, 3600);
    pEdtMqttInterval->setSuffix(QStringLiteral(" s"));
    pChkMqttDiscovery =
        Named(new QCheckBox(QStringLiteral("Home Assistant discovery")), "chkMqttDiscovery");
    pEdtMqttDiscoveryPrefix = Named(new QLineEdit, "edtMqttDiscoveryPrefix");
    pEdtMqttDiscoveryPrefix->setPlaceholderText(QLatin1String(MqttPayloads::DiscoveryPrefix));
    pEdtStationName = Named(new QLineEdit, "edtStationName");
    pStaStationID = Named(new QLabel, "staStationID");
    // The station ID is shown read-only but can be selected, so it can be copied.
    pStaStationID->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pStaMqttState = Named(new QLabel, "staMqttState");
    pStaTestResult = Named(new QLabel, "staTestResult");
    pStaTestResult->setWordWrap(true);
    pStaProblem = Named(new QLabel, "staProblem");
    pStaProblem->setWordWrap(true);
    pStaProblem->setStyleSheet(QStringLiteral("color: #b00020"));
    // The problem banner stays hidden until init finds a problem with the stored settings.
    pStaProblem->hide();
    pPshTest = Named(new QPushButton(QStringLiteral("Test connection")), "pshTest");
    pshCancel = Named(new QPushButton(QStringLiteral("Cancel")), "pshCancel");
    pshSave = Named(new QPushButton(QStringLiteral("Save")), "pshSave");
    // Save is the default button, so Enter in a field saves the sheet.
    pshSave->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(pChkMqttEnabled);
    form->addRow(QStringLiteral("Host:"), pEdtMqttHost);
    form->addRow(QStringLiteral("Port:"), pEdtMqttPort);
    form->addRow(QStringLiteral("User:"), pEdtMqttUser);
    form->addRow(QStringLiteral("Password:"), pEdtMqttPassword);
    form->addRow(pChkMqttTLS);
    form->addRow(QStringLiteral("CA file:"), pEdtMqttCAFile);
    form->addRow(QStringLiteral("Base topic:"), pEdtMqttBaseTopic);
    form->addRow(QStringLiteral("Publish every:"), pEdtMqttInterval);
    form->addRow(pChkMqttDiscovery);
    form->addRow(QStringLiteral("Discovery prefix:"), pEdtMqttDiscoveryPrefix);
    form->addRow(QStringLiteral("Station name:"), pEdtStationName);
    form->addRow(QStringLiteral("Station ID:"), pStaStationID);
    form->addRow(QStringLiteral("Connection:"), pStaMqttState);
    auto* test = new QHBoxLayout;
    test->addWidget(pPshTest);
    test->addWidget(pStaTestResult, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(pshCancel);
    buttons->addWidget(pshSave);
    auto* all = new QVBoxLayout(this);
    all->addWidget(pStaProblem);
    all->addLayout(form);
    all->addLayout(test);
    all->addLayout(buttons);

    connect(pPshTest, &QPushButton::clicked, this, &wndHomeAutomation::pshTest_Action);
    connect(pshSave, &QPushButton::clicked, this, &wndHomeAutomation::pshSave_Action);
    // Cancel closes the sheet without writing anything.
    connect(pshCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills every field from the stored settings; it is meant to run before open. The station ID is
// kept here because Fields puts it back.
void wndHomeAutomation::init() {
    const MqttSettings s = MqttSettings::FromPrefs();
    pStationId = s.stationId;
    pChkMqttEnabled->setChecked(s.enabled);
    pEdtMqttHost->setText(s.host);
    pEdtMqttPort->setValue(s.port);
    pEdtMqttUser->setText(s.user);
    pEdtMqttPassword->setText(s.password);
    pChkMqttTLS->setChecked(s.tls);
    pEdtMqttCAFile->setText(s.caFile);
    pEdtMqttBaseTopic->setText(s.baseTopic);
    // The base topic placeholder shows the default topic for this station ID, built from an empty
    // base.
    pEdtMqttBaseTopic->setPlaceholderText(MqttPayloads::BaseTopic(QString(), s.stationId));
    pEdtMqttInterval->setValue(s.intervalSeconds);
    pChkMqttDiscovery->setChecked(s.discovery);
    pEdtMqttDiscoveryPrefix->setText(s.discoveryPrefix);
    pEdtStationName->setText(s.stationName);
    pEdtStationName->setPlaceholderText(settings::StationNameOr(QString(), s.stationId));
    pStaStationID->setText(s.stationId);
    // Settings from the file that cannot be used: publishing is off until they are mended.
    const QString problem = s.enabled ? s.Problem() : QString();
    pStaProblem->setText(problem.isEmpty() ? QString()
                                           : QStringLiteral("Publishing is off: ") + problem);
    pStaProblem->setVisible(!problem.isEmpty());
}

// Builds settings from the fields. Host, CA file, topics and name are trimmed; user and password
// are taken as typed, spaces included. The station ID is never edited and is the value init
// stored.
MqttSettings wndHomeAutomation::Fields() const {
    MqttSettings s;
    s.enabled = pChkMqttEnabled->isChecked();
    s.host = pEdtMqttHost->text().trimmed();
    s.port = pEdtMqttPort->value();
    s.user = pEdtMqttUser->text();
    s.password = pEdtMqttPassword->text();
    s.tls = pChkMqttTLS->isChecked();
    s.caFile = pEdtMqttCAFile->text().trimmed();
    s.baseTopic = pEdtMqttBaseTopic->text().trimmed();
    s.intervalSeconds = pEdtMqttInterval->value();
    s.discovery = pChkMqttDiscovery->isChecked();
    s.discoveryPrefix = pEdtMqttDiscoveryPrefix->text().trimmed();
    s.stationName = pEdtStationName->text().trimmed();
    s.stationId = pStationId;
    return s;
}

// The state text comes from the running client each time the publisher reports a change.
void wndHomeAutomation::ShowRunningState() {
    pStaMqttState->setText(pRunning ? pRunning->Client().StateText() : QStringLiteral("off"));
}

// Invalid settings are reported without any attempt to connect. testFinished is emitted on both
// paths.
void wndHomeAutomation::pshTest_Action() {
    const MqttSettings s = Fields();
    const QString problem = s.Problem();
    if (!problem.isEmpty()) {
        pStaTestResult->setText(problem);
        emit testFinished(problem);
        return;
    }
    // One attempt with its own client (no will, no availability), then it is dropped.
    MqttConfig config = s.Connection();
    // The test's own timeout replaces the one in the stored connection settings.
    config.connectTimeoutMs = testTimeoutMs;
    // A new test replaces any test still running. Resetting the pointer destroys the old client,
    // together with its connections.
    pTest = std::make_unique<MqttClient>();
    connect(pTest.get(), &MqttClient::attemptFinished, this, [this](bool, const QString& text) {
        pStaTestResult->setText(text);
        // Stopped from the event loop, outside the client's own signal.
        QTimer::singleShot(0, this, [this] { pTest.reset(); });
        emit testFinished(text);
    });
    pStaTestResult->setText(QStringLiteral("testing…"));
    pTest->Start(config);
}

// Saves the fields. On a validation problem it shows a message and returns false, leaving the
// sheet open.
bool wndHomeAutomation::pshSave_Action() {
    const MqttSettings s = Fields();
    // Topics are checked even with publishing off, so that turning it on later never meets
    // a topic stored unusable.
    const QString problem = s.enabled ? s.Problem() : s.TopicProblem();
    if (!problem.isEmpty()) {
        platform::dialogs().Message(problem, this);
        return false;
    }
    // The settings go into the preferences before the file is written.
    s.ToPrefs();
    // When the file cannot be written, the user is warned, yet saved is still emitted and the
    // sheet is still accepted.
    if (!PrefsModule::SavePrefs())
        platform::dialogs().Message(QStringLiteral("Your preferences could not be saved to ") +
                                        PrefsModule::FilePath(),
                                    this);
    emit saved();
    accept();
    return true;
}
