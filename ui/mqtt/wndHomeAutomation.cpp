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
template <typename T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace

wndHomeAutomation::wndHomeAutomation(MqttPublisher* running, QWidget* parent)
    : QDialog(parent), running_(running) {
    setObjectName(QStringLiteral("wndHomeAutomation"));
    setWindowTitle(QStringLiteral("Home Automation"));
    // Wide enough for a broker's name, a CA file's path and the hints in the empty fields.
    setMinimumWidth(440);
    BuildControls();
    if (running_)
        connect(running_, &MqttPublisher::stateChanged, this, &wndHomeAutomation::ShowRunningState);
    ShowRunningState();
}

wndHomeAutomation::~wndHomeAutomation() = default;

void wndHomeAutomation::BuildControls() {
    chkMqttEnabled =
        Named(new QCheckBox(QStringLiteral("Publish to an MQTT broker")), "chkMqttEnabled");
    edtMqttHost = Named(new QLineEdit, "edtMqttHost");
    edtMqttHost->setPlaceholderText(QStringLiteral("broker host name or address"));
    edtMqttPort = Named(new QSpinBox, "edtMqttPort");
    edtMqttPort->setRange(1, 65535);
    edtMqttUser = Named(new QLineEdit, "edtMqttUser");
    edtMqttPassword = Named(new QLineEdit, "edtMqttPassword");
    edtMqttPassword->setEchoMode(QLineEdit::Password);
    chkMqttTLS = Named(new QCheckBox(QStringLiteral("Use TLS")), "chkMqttTLS");
    edtMqttCAFile = Named(new QLineEdit, "edtMqttCAFile");
    edtMqttCAFile->setPlaceholderText(QStringLiteral("empty: the system's certificates"));
    edtMqttBaseTopic = Named(new QLineEdit, "edtMqttBaseTopic");
    edtMqttInterval = Named(new QSpinBox, "edtMqttInterval");
    edtMqttInterval->setRange(1, 3600);
    edtMqttInterval->setSuffix(QStringLiteral(" s"));
    chkMqttDiscovery =
        Named(new QCheckBox(QStringLiteral("Home Assistant discovery")), "chkMqttDiscovery");
    edtMqttDiscoveryPrefix = Named(new QLineEdit, "edtMqttDiscoveryPrefix");
    edtMqttDiscoveryPrefix->setPlaceholderText(QLatin1String(MqttPayloads::DiscoveryPrefix));
    edtStationName = Named(new QLineEdit, "edtStationName");
    staStationID = Named(new QLabel, "staStationID");
    staStationID->setTextInteractionFlags(Qt::TextSelectableByMouse);
    staMqttState = Named(new QLabel, "staMqttState");
    staTestResult = Named(new QLabel, "staTestResult");
    staTestResult->setWordWrap(true);
    staProblem = Named(new QLabel, "staProblem");
    staProblem->setWordWrap(true);
    staProblem->setStyleSheet(QStringLiteral("color: #b00020"));
    staProblem->hide();
    pshTest = Named(new QPushButton(QStringLiteral("Test connection")), "pshTest");
    pshCancel = Named(new QPushButton(QStringLiteral("Cancel")), "pshCancel");
    pshSave = Named(new QPushButton(QStringLiteral("Save")), "pshSave");
    pshSave->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(chkMqttEnabled);
    form->addRow(QStringLiteral("Host:"), edtMqttHost);
    form->addRow(QStringLiteral("Port:"), edtMqttPort);
    form->addRow(QStringLiteral("User:"), edtMqttUser);
    form->addRow(QStringLiteral("Password:"), edtMqttPassword);
    form->addRow(chkMqttTLS);
    form->addRow(QStringLiteral("CA file:"), edtMqttCAFile);
    form->addRow(QStringLiteral("Base topic:"), edtMqttBaseTopic);
    form->addRow(QStringLiteral("Publish every:"), edtMqttInterval);
    form->addRow(chkMqttDiscovery);
    form->addRow(QStringLiteral("Discovery prefix:"), edtMqttDiscoveryPrefix);
    form->addRow(QStringLiteral("Station name:"), edtStationName);
    form->addRow(QStringLiteral("Station ID:"), staStationID);
    form->addRow(QStringLiteral("Connection:"), staMqttState);
    auto* test = new QHBoxLayout;
    test->addWidget(pshTest);
    test->addWidget(staTestResult, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(pshCancel);
    buttons->addWidget(pshSave);
    auto* all = new QVBoxLayout(this);
    all->addWidget(staProblem);
    all->addLayout(form);
    all->addLayout(test);
    all->addLayout(buttons);

    connect(pshTest, &QPushButton::clicked, this, &wndHomeAutomation::pshTest_Action);
    connect(pshSave, &QPushButton::clicked, this, &wndHomeAutomation::pshSave_Action);
    connect(pshCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void wndHomeAutomation::init() {
    const MqttSettings s = MqttSettings::FromPrefs();
    stationId_ = s.stationId;
    chkMqttEnabled->setChecked(s.enabled);
    edtMqttHost->setText(s.host);
    edtMqttPort->setValue(s.port);
    edtMqttUser->setText(s.user);
    edtMqttPassword->setText(s.password);
    chkMqttTLS->setChecked(s.tls);
    edtMqttCAFile->setText(s.caFile);
    edtMqttBaseTopic->setText(s.baseTopic);
    edtMqttBaseTopic->setPlaceholderText(MqttPayloads::BaseTopic(QString(), s.stationId));
    edtMqttInterval->setValue(s.intervalSeconds);
    chkMqttDiscovery->setChecked(s.discovery);
    edtMqttDiscoveryPrefix->setText(s.discoveryPrefix);
    edtStationName->setText(s.stationName);
    edtStationName->setPlaceholderText(settings::StationNameOr(QString(), s.stationId));
    staStationID->setText(s.stationId);
    // Settings from the file that cannot be used: publishing is off until they are mended.
    const QString problem = s.enabled ? s.Problem() : QString();
    staProblem->setText(problem.isEmpty() ? QString()
                                          : QStringLiteral("Publishing is off: ") + problem);
    staProblem->setVisible(!problem.isEmpty());
}

MqttSettings wndHomeAutomation::Fields() const {
    MqttSettings s;
    s.enabled = chkMqttEnabled->isChecked();
    s.host = edtMqttHost->text().trimmed();
    s.port = edtMqttPort->value();
    s.user = edtMqttUser->text();
    s.password = edtMqttPassword->text();
    s.tls = chkMqttTLS->isChecked();
    s.caFile = edtMqttCAFile->text().trimmed();
    s.baseTopic = edtMqttBaseTopic->text().trimmed();
    s.intervalSeconds = edtMqttInterval->value();
    s.discovery = chkMqttDiscovery->isChecked();
    s.discoveryPrefix = edtMqttDiscoveryPrefix->text().trimmed();
    s.stationName = edtStationName->text().trimmed();
    s.stationId = stationId_;
    return s;
}

void wndHomeAutomation::ShowRunningState() {
    staMqttState->setText(running_ ? running_->Client().StateText() : QStringLiteral("off"));
}

void wndHomeAutomation::pshTest_Action() {
    const MqttSettings s = Fields();
    const QString problem = s.Problem();
    if (!problem.isEmpty()) {
        staTestResult->setText(problem);
        emit testFinished(problem);
        return;
    }
    // One attempt with its own client (no will, no availability), then it is dropped.
    MqttConfig config = s.Connection();
    config.connectTimeoutMs = testTimeoutMs;
    test_ = std::make_unique<MqttClient>();
    connect(test_.get(), &MqttClient::attemptFinished, this, [this](bool, const QString& text) {
        staTestResult->setText(text);
        // Stopped from the event loop, outside the client's own signal.
        QTimer::singleShot(0, this, [this] { test_.reset(); });
        emit testFinished(text);
    });
    staTestResult->setText(QStringLiteral("testing…"));
    test_->Start(config);
}

bool wndHomeAutomation::pshSave_Action() {
    const MqttSettings s = Fields();
    // Topics are checked even with publishing off, so that turning it on later never meets
    // a topic stored unusable.
    const QString problem = s.enabled ? s.Problem() : s.TopicProblem();
    if (!problem.isEmpty()) {
        platform::dialogs().Message(problem, this);
        return false;
    }
    s.ToPrefs();
    if (!PrefsModule::SavePrefs())
        platform::dialogs().Message(QStringLiteral("Your preferences could not be saved to ") +
                                        PrefsModule::FilePath(),
                                    this);
    emit saved();
    accept();
    return true;
}
