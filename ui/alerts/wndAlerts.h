// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "alerts/AlertsSettings.h"

#include <QDialog>
#include <QMap>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class StationView;

// The "Alerts…" window: the rules (make, edit, remove), the channels with a "Send a test"
// button each that answers in words, quiet hours and the rate limit (keeping running in the
// tray is on the main window's View menu). Save stores the
// settings, writes the preferences file and emits saved() so the station follows them.
class wndAlerts : public QDialog {
    Q_OBJECT
public:
    explicit wndAlerts(QWidget* parent = nullptr);

    // Fills the controls from the store.
    void init();
    // The station an MQTT test goes through (its MQTT output publishes it); none: not sent.
    void SetStation(StationView* station) { pStation = station; }
    // The settings as the controls show them.
    AlertsSettings Fields() const;

    // Handlers, public so that tests can drive them.
    void pshAddRule_Action();
    void pshRemoveRule_Action();
    void pshTest_Action(alerts::Channel channel);
    bool pshSave_Action();

signals:
    void saved();
    // A test's answer, in the words shown.
    void testFinished(const QString& text);

private:
    void BuildControls();
    QWidget* BuildRulesPage();
    QWidget* BuildChannelsPage();
    QWidget* BuildWhenPage();
    void ShowRule(int row);
    void TakeRule(); // the editor's fields into the selected rule
    void ShowRuleFields();
    QString UnitLabel() const;
    // The list's line for a rule: its name (if any), its condition and value, and "off".
    QString RuleLine(const alerts::AlertRule& rule) const;
    // The words beside the fields that depend on the condition (units, when it clears).
    void ShowRuleHints();

    QList<alerts::AlertRule> pRules;
    bool pShowing = false;
    StationView* pStation = nullptr;
    bool pKeepInTray = false; // kept as stored: the View menu sets it

    QCheckBox* pChkAlertsEnabled = nullptr;
    QListWidget* pLstRules = nullptr;
    QPushButton* pPshAddRule = nullptr;
    QPushButton* pPshRemoveRule = nullptr;
    QLineEdit* pEdtRuleName = nullptr;
    QComboBox* pPopCondition = nullptr;
    QDoubleSpinBox* pEdtValue = nullptr;
    QDoubleSpinBox* pEdtLow = nullptr;
    QDoubleSpinBox* pEdtHigh = nullptr;
    QSpinBox* pEdtFrom = nullptr;
    QSpinBox* pEdtTo = nullptr;
    QComboBox* pPopUnit = nullptr;
    QLineEdit* pEdtOutput = nullptr;
    QLineEdit* pEdtRunway = nullptr; // a crosswind rule's runway
    QSpinBox* pEdtHold = nullptr;
    QSpinBox* pEdtWindow = nullptr;        // data quality: the failed share's minutes
    QDoubleSpinBox* pEdtSuspect = nullptr; // data quality: a suspect episode's minutes
    QDoubleSpinBox* pEdtHysteresis = nullptr;
    QCheckBox* pChkRuleOn = nullptr;
    QWidget* pRuleEditor = nullptr;
    QLabel* pLblNoRule = nullptr;
    QLabel* pLblValueMeaning = nullptr;
    QLabel* pLblHoldMeaning = nullptr;
    QLabel* pLblClears = nullptr;
    QMap<alerts::Channel, QCheckBox*> pChkRuleChannel;

    QCheckBox* pChkDesktop = nullptr;
    QLineEdit* pEdtNtfyServer = nullptr;
    QLineEdit* pEdtNtfyTopic = nullptr;
    QLineEdit* pEdtNtfyToken = nullptr;
    QLineEdit* pEdtNtfyClick = nullptr;
    QLineEdit* pEdtSmtpServer = nullptr;
    QSpinBox* pEdtSmtpPort = nullptr;
    QComboBox* pPopSmtpSecurity = nullptr;
    QLineEdit* pEdtSmtpUser = nullptr;
    QLineEdit* pEdtSmtpPassword = nullptr;
    QLineEdit* pEdtSmtpFrom = nullptr;
    QLineEdit* pEdtSmtpTo = nullptr;
    QLineEdit* pEdtSmtpCAFile = nullptr;
    QLineEdit* pEdtCommand = nullptr;
    QSpinBox* pEdtCommandSeconds = nullptr;
    QCheckBox* pChkMqtt = nullptr;
    QLabel* pLblTestResult = nullptr;

    QLineEdit* pEdtQuietFrom = nullptr;
    QLineEdit* pEdtQuietTo = nullptr;
    QSpinBox* pEdtRateMinutes = nullptr;
};
