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

    QPointer<MqttPublisher> pRunning;
    std::unique_ptr<MqttClient> pTest;
    QString pStationId;

    QCheckBox* pChkMqttEnabled = nullptr;
    QLineEdit* pEdtMqttHost = nullptr;
    QSpinBox* pEdtMqttPort = nullptr;
    QLineEdit* pEdtMqttUser = nullptr;
    QLineEdit* pEdtMqttPassword = nullptr;
    QCheckBox* pChkMqttTLS = nullptr;
    QLineEdit* pEdtMqttCAFile = nullptr;
    QLineEdit* pEdtMqttBaseTopic = nullptr;
    QSpinBox* pEdtMqttInterval = nullptr;
    QCheckBox* pChkMqttDiscovery = nullptr;
    QLineEdit* pEdtMqttDiscoveryPrefix = nullptr;
    QLineEdit* pEdtStationName = nullptr;
    QLabel* pStaStationID = nullptr;
    QLabel* pStaMqttState = nullptr;
    QLabel* pStaTestResult = nullptr;
    QLabel* pStaProblem = nullptr; // why the stored settings do not publish
    QPushButton* pPshTest = nullptr;
    QPushButton* pshSave = nullptr;
    QPushButton* pshCancel = nullptr;
};
