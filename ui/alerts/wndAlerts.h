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

// The "Alerts…" window: the rules (make, edit, remove), the channels with a "Send a test"
// button each that answers in words, quiet hours, the rate limit and the tray. Save stores the
// settings, writes the preferences file and emits saved() so the station follows them.
class wndAlerts : public QDialog {
    Q_OBJECT
public:
    explicit wndAlerts(QWidget* parent = nullptr);

    // Fills the controls from the store.
    void init();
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

    QList<alerts::AlertRule> rules_;
    bool showing_ = false;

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
    QCheckBox* chkKeepInTray = nullptr;
};
