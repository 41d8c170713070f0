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
    void SetStation(StationView* station) { station_ = station; }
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

    QList<alerts::AlertRule> rules_;
    bool showing_ = false;
    StationView* station_ = nullptr;
    bool keepInTray_ = false; // kept as stored: the View menu sets it

    QCheckBox* chkAlertsEnabled = nullptr;
    QListWidget* lstRules = nullptr;
    QPushButton* pshAddRule = nullptr;
    QPushButton* pshRemoveRule = nullptr;
    QLineEdit* edtRuleName = nullptr;
    QComboBox* popCondition = nullptr;
    QDoubleSpinBox* edtValue = nullptr;
    QDoubleSpinBox* edtLow = nullptr;
    QDoubleSpinBox* edtHigh = nullptr;
    QSpinBox* edtFrom = nullptr;
    QSpinBox* edtTo = nullptr;
    QComboBox* popUnit = nullptr;
    QLineEdit* edtOutput = nullptr;
    QSpinBox* edtHold = nullptr;
    QDoubleSpinBox* edtHysteresis = nullptr;
    QCheckBox* chkRuleOn = nullptr;
    QWidget* ruleEditor = nullptr;
    QLabel* lblNoRule = nullptr;
    QLabel* lblValueMeaning = nullptr;
    QLabel* lblHoldMeaning = nullptr;
    QLabel* lblClears = nullptr;
    QMap<alerts::Channel, QCheckBox*> chkRuleChannel;

    QCheckBox* chkDesktop = nullptr;
    QLineEdit* edtNtfyServer = nullptr;
    QLineEdit* edtNtfyTopic = nullptr;
    QLineEdit* edtNtfyToken = nullptr;
    QLineEdit* edtNtfyClick = nullptr;
    QLineEdit* edtSmtpServer = nullptr;
    QSpinBox* edtSmtpPort = nullptr;
    QComboBox* popSmtpSecurity = nullptr;
    QLineEdit* edtSmtpUser = nullptr;
    QLineEdit* edtSmtpPassword = nullptr;
    QLineEdit* edtSmtpFrom = nullptr;
    QLineEdit* edtSmtpTo = nullptr;
    QLineEdit* edtSmtpCAFile = nullptr;
    QLineEdit* edtCommand = nullptr;
    QSpinBox* edtCommandSeconds = nullptr;
    QCheckBox* chkMqtt = nullptr;
    QLabel* lblTestResult = nullptr;

    QLineEdit* edtQuietFrom = nullptr;
    QLineEdit* edtQuietTo = nullptr;
    QSpinBox* edtRateMinutes = nullptr;
};
