// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "mqtt/MqttSettings.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class MqttClient;
class MqttPublisher;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The "Home Automation…" window: the MQTT settings, a "Test connection" button that reports the
// broker's answer in words, and the state of the running connection. Save stores the settings,
// writes the preferences file and emits saved() so the owner restarts publishing.
class wndHomeAutomation : public QDialog {
    Q_OBJECT
public:
    // `running` is the station's publisher, when there is one, for its connection state.
    explicit wndHomeAutomation(MqttPublisher* running, QWidget* parent = nullptr);
    ~wndHomeAutomation() override;

    // Fills the controls from the store.
    void init();
    // The settings as the controls show them (the station id from the store).
    MqttSettings Fields() const;

    // Handlers, public so that tests can drive them.
    void pshTest_Action();
    bool pshSave_Action();

    // How long the test waits for the broker's answer.
    int testTimeoutMs = 10000;

signals:
    void saved();
    // The test's outcome, in the words shown.
    void testFinished(const QString& text);

private:
    void BuildControls();
    void ShowRunningState();

    QPointer<MqttPublisher> running_;
    std::unique_ptr<MqttClient> test_;
    QString stationId_;

    QCheckBox* chkMqttEnabled = nullptr;
    QLineEdit* edtMqttHost = nullptr;
    QSpinBox* edtMqttPort = nullptr;
    QLineEdit* edtMqttUser = nullptr;
    QLineEdit* edtMqttPassword = nullptr;
    QCheckBox* chkMqttTLS = nullptr;
    QLineEdit* edtMqttCAFile = nullptr;
    QLineEdit* edtMqttBaseTopic = nullptr;
    QSpinBox* edtMqttInterval = nullptr;
    QCheckBox* chkMqttDiscovery = nullptr;
    QLineEdit* edtMqttDiscoveryPrefix = nullptr;
    QLineEdit* edtStationName = nullptr;
    QLabel* staStationID = nullptr;
    QLabel* staMqttState = nullptr;
    QLabel* staTestResult = nullptr;
    QLabel* staProblem = nullptr; // why the stored settings do not publish
    QPushButton* pshTest = nullptr;
    QPushButton* pshSave = nullptr;
    QPushButton* pshCancel = nullptr;
};
