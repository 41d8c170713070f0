// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/alerts/wndAlerts.h"

#include "alerts/AlertChannels.h"
#include "platform/Platform.h"
#include "prefs/PrefsModule.h"
#include "prefs/Settings.h"
#include "wind/WindUnits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace alerts;

namespace {

template <typename T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

wndAlerts::wndAlerts(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Alerts"));
    BuildControls();
}

void wndAlerts::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    pChkAlertsEnabled = Named(new QCheckBox(QStringLiteral("Send alerts")), "chkAlertsEnabled");
    layout->addWidget(pChkAlertsEnabled);
    auto* tabs = Named(new QTabWidget, "tabAlerts");
    tabs->addTab(BuildRulesPage(), QStringLiteral("Rules"));
    tabs->addTab(BuildChannelsPage(), QStringLiteral("Channels"));
    tabs->addTab(BuildWhenPage(), QStringLiteral("Quiet Hours"));
    layout->addWidget(tabs);
    pLblTestResult = Named(new QLabel, "lblTestResult");
    pLblTestResult->setWordWrap(true);
    layout->addWidget(pLblTestResult);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("pshSave"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (pshSave_Action())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(760, 600);
}

QWidget* wndAlerts::BuildRulesPage() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    pLstRules = Named(new QListWidget, "lstRules");
    pLstRules->setWordWrap(true); // a rule's line is its name, condition and values
    left->addWidget(pLstRules);
    auto* row = new QHBoxLayout;
    pPshAddRule = Named(new QPushButton(QStringLiteral("Add")), "pshAddRule");
    pPshRemoveRule = Named(new QPushButton(QStringLiteral("Remove")), "pshRemoveRule");
    row->addWidget(pPshAddRule);
    row->addWidget(pPshRemoveRule);
    left->addLayout(row);
    layout->addLayout(left, 2);

    pRuleEditor = Named(new QWidget, "ruleEditor");
    auto* editor = new QVBoxLayout(pRuleEditor);
    editor->setContentsMargins(0, 0, 0, 0);
    pLblNoRule = Named(new QLabel(QStringLiteral("Press Add to make a rule.")), "lblNoRule");
    pLblNoRule->setAlignment(Qt::AlignCenter);
    auto* right = new QVBoxLayout;
    right->addWidget(pLblNoRule);
    right->addWidget(pRuleEditor);
    auto* form = new QFormLayout;
    editor->addLayout(form);
    pEdtRuleName = Named(new QLineEdit, "edtRuleName");
    pEdtRuleName->setPlaceholderText(QStringLiteral("made from the condition"));
    pPopCondition = Named(new QComboBox, "popCondition");
    for (const ConditionWords& words : Conditions())
        pPopCondition->addItem(QString::fromLatin1(words.label), QString::fromLatin1(words.key));
    const auto number = [](const char* name, double max, int decimals) {
        auto* spin = Named(new QDoubleSpinBox, name);
        spin->setRange(0, max);
        spin->setDecimals(decimals);
        return spin;
    };
    pEdtValue = number("edtValue", 100000, 1);
    pEdtLow = number("edtLow", 1000, 1);
    pEdtHigh = number("edtHigh", 1000, 1);
    pEdtHysteresis = number("edtHysteresis", 1000, 1);
    pEdtFrom = Named(new QSpinBox, "edtFrom");
    pEdtTo = Named(new QSpinBox, "edtTo");
    for (QSpinBox* spin : {pEdtFrom, pEdtTo}) {
        spin->setRange(0, 359);
        spin->setSuffix(QStringLiteral("°"));
    }
    pPopUnit = Named(new QComboBox, "popUnit");
    pPopUnit->addItem(QStringLiteral("the station's unit (%1)").arg(UnitLabel()), QString());
    int count = 0;
    const wind::SpeedUnit* units = wind::Units(&count);
    for (int i = 0; i < count; ++i)
        pPopUnit->addItem(QString::fromLatin1(units[i].label),
                          QString::fromLatin1(units[i].written));
    pEdtOutput = Named(new QLineEdit, "edtOutput");
    pEdtOutput->setPlaceholderText(
        QStringLiteral("any output (or mqtt, history, ...); a go/no-go rule: any profile"));
    pEdtRunway = Named(new QLineEdit, "edtRunway");
    pEdtRunway->setPlaceholderText(QStringLiteral("any runway (or 09/27, or one end: 27)"));
    pEdtWindow = Named(new QSpinBox, "edtWindow");
    pEdtWindow->setRange(1, MaxQualityMinutes);
    pEdtWindow->setSuffix(QStringLiteral(" min"));
    pEdtSuspect = number("edtSuspect", 7 * 24 * 60, 0);
    pEdtSuspect->setSuffix(QStringLiteral(" min"));
    pEdtSuspect->setSpecialValueText(QStringLiteral("never"));
    pEdtHold = Named(new QSpinBox, "edtHold");
    pEdtHold->setRange(0, 24 * 3600);
    pEdtHold->setSuffix(QStringLiteral(" s"));
    pChkRuleOn = Named(new QCheckBox(QStringLiteral("On")), "chkRuleOn");
    pChkRuleOn->setToolTip(QStringLiteral("Off: the rule is kept but never raises an alert."));
    const auto hint = [](const char* name) {
        auto* label = Named(new QLabel, name);
        label->setWordWrap(true);
        QFont small = label->font();
        if (small.pointSizeF() > 1)
            small.setPointSizeF(small.pointSizeF() * 0.9);
        label->setFont(small);
        return label;
    };
    pLblValueMeaning = hint("lblValueMeaning");
    pLblHoldMeaning = hint("lblHoldMeaning");
    pLblClears = hint("lblClears");
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(pEdtRuleName, 1);
    nameRow->addWidget(pChkRuleOn);
    form->addRow(QStringLiteral("Name:"), nameRow);
    form->addRow(QStringLiteral("When:"), pPopCondition);
    form->addRow(QStringLiteral("Value:"), pEdtValue);
    form->addRow(QString(), pLblValueMeaning);
    form->addRow(QStringLiteral("Unit:"), pPopUnit);
    form->addRow(QStringLiteral("Sector from:"), pEdtFrom);
    form->addRow(QStringLiteral("Sector to:"), pEdtTo);
    form->addRow(QStringLiteral("Mean from:"), pEdtLow);
    form->addRow(QStringLiteral("Mean to:"), pEdtHigh);
    form->addRow(QStringLiteral("Output:"), pEdtOutput);
    form->addRow(QStringLiteral("Of the last:"), pEdtWindow);
    form->addRow(QStringLiteral("Or suspect for:"), pEdtSuspect);
    form->addRow(QStringLiteral("Runway:"), pEdtRunway);
    form->addRow(QStringLiteral("For at least:"), pEdtHold);
    form->addRow(QString(), pLblHoldMeaning);
    form->addRow(QStringLiteral("Clears past:"), pEdtHysteresis);
    form->addRow(QString(), pLblClears);
    auto* channels = new QHBoxLayout;
    for (Channel kind : ChannelList()) {
        auto* box = new QCheckBox(ChannelName(kind));
        box->setObjectName(QStringLiteral("chkRule_") + ChannelKey(kind));
        pChkRuleChannel.insert(kind, box);
        channels->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &wndAlerts::TakeRule);
    }
    form->addRow(QStringLiteral("Tell by:"), channels);
    editor->addStretch();
    layout->addLayout(right, 3);

    connect(pLstRules, &QListWidget::currentRowChanged, this, &wndAlerts::ShowRule);
    connect(pPshAddRule, &QPushButton::clicked, this, &wndAlerts::pshAddRule_Action);
    connect(pPshRemoveRule, &QPushButton::clicked, this, &wndAlerts::pshRemoveRule_Action);
    connect(pEdtRuleName, &QLineEdit::textEdited, this, &wndAlerts::TakeRule);
    connect(pEdtOutput, &QLineEdit::textEdited, this, &wndAlerts::TakeRule);
    connect(pEdtRunway, &QLineEdit::textEdited, this, &wndAlerts::TakeRule);
    connect(pPopCondition, &QComboBox::currentIndexChanged, this, [this] {
        TakeRule();
        ShowRuleFields();
    });
    connect(pPopUnit, &QComboBox::currentIndexChanged, this, &wndAlerts::TakeRule);
    for (QDoubleSpinBox* spin : {pEdtValue, pEdtLow, pEdtHigh, pEdtHysteresis, pEdtSuspect})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &wndAlerts::TakeRule);
    connect(pEdtWindow, &QSpinBox::valueChanged, this, &wndAlerts::TakeRule);
    connect(pEdtWindow, &QSpinBox::valueChanged, this, &wndAlerts::ShowRuleHints);
    connect(pEdtSuspect, &QDoubleSpinBox::valueChanged, this, &wndAlerts::ShowRuleHints);
    connect(pPopUnit, &QComboBox::currentIndexChanged, this, &wndAlerts::ShowRuleHints);
    for (QDoubleSpinBox* spin : {pEdtValue, pEdtHysteresis})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &wndAlerts::ShowRuleHints);
    connect(pEdtHold, &QSpinBox::valueChanged, this, &wndAlerts::ShowRuleHints);
    for (QSpinBox* spin : {pEdtFrom, pEdtTo, pEdtHold})
        connect(spin, &QSpinBox::valueChanged, this, &wndAlerts::TakeRule);
    connect(pChkRuleOn, &QCheckBox::toggled, this, &wndAlerts::TakeRule);
    return page;
}

QWidget* wndAlerts::BuildChannelsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    const auto testButton = [this](Channel kind) {
        auto* button = new QPushButton(QStringLiteral("Send a test"));
        button->setObjectName(QStringLiteral("pshTest_") + ChannelKey(kind));
        connect(button, &QPushButton::clicked, this, [this, kind] { pshTest_Action(kind); });
        return button;
    };
    const auto group = [&](const QString& title, Channel kind) {
        auto* box = new QGroupBox(title);
        auto* form = new QFormLayout(box);
        layout->addWidget(box);
        return std::make_pair(form, testButton(kind));
    };

    auto [desktop, desktopTest] = group(QStringLiteral("Desktop"), Desktop);
    pChkDesktop = Named(new QCheckBox(QStringLiteral("Show a notification")), "chkDesktop");
    desktop->addRow(pChkDesktop, desktopTest);

    auto [ntfy, ntfyTest] = group(QStringLiteral("ntfy"), Ntfy);
    pEdtNtfyServer = Named(new QLineEdit, "edtNtfyServer");
    pEdtNtfyTopic = Named(new QLineEdit, "edtNtfyTopic");
    pEdtNtfyToken = Named(new QLineEdit, "edtNtfyToken");
    pEdtNtfyToken->setEchoMode(QLineEdit::Password);
    pEdtNtfyToken->setPlaceholderText(QStringLiteral("only for a protected topic"));
    pEdtNtfyClick = Named(new QLineEdit, "edtNtfyClick");
    pEdtNtfyClick->setPlaceholderText(QStringLiteral("the page a tap opens (optional)"));
    ntfy->addRow(QStringLiteral("Server:"), pEdtNtfyServer);
    ntfy->addRow(QStringLiteral("Topic:"), pEdtNtfyTopic);
    ntfy->addRow(QStringLiteral("Token:"), pEdtNtfyToken);
    ntfy->addRow(QStringLiteral("Opens:"), pEdtNtfyClick);
    ntfy->addRow(QString(), ntfyTest);

    auto [mail, mailTest] = group(QStringLiteral("E-mail"), Email);
    pEdtSmtpServer = Named(new QLineEdit, "edtSmtpServer");
    pEdtSmtpPort = Named(new QSpinBox, "edtSmtpPort");
    pEdtSmtpPort->setRange(1, 65535);
    pPopSmtpSecurity = Named(new QComboBox, "popSmtpSecurity");
    pPopSmtpSecurity->addItem(QStringLiteral("STARTTLS"), QStringLiteral("starttls"));
    pPopSmtpSecurity->addItem(QStringLiteral("TLS"), QStringLiteral("tls"));
    pPopSmtpSecurity->addItem(QStringLiteral("None (a relay on this machine)"),
                              QStringLiteral("none"));
    pEdtSmtpUser = Named(new QLineEdit, "edtSmtpUser");
    pEdtSmtpPassword = Named(new QLineEdit, "edtSmtpPassword");
    pEdtSmtpPassword->setEchoMode(QLineEdit::Password);
    pEdtSmtpFrom = Named(new QLineEdit, "edtSmtpFrom");
    pEdtSmtpTo = Named(new QLineEdit, "edtSmtpTo");
    pEdtSmtpTo->setPlaceholderText(QStringLiteral("one or more, separated by commas"));
    pEdtSmtpCAFile = Named(new QLineEdit, "edtSmtpCAFile");
    pEdtSmtpCAFile->setPlaceholderText(QStringLiteral("the system's authorities"));
    auto* serverRow = new QHBoxLayout;
    serverRow->addWidget(pEdtSmtpServer, 3);
    serverRow->addWidget(pEdtSmtpPort, 1);
    serverRow->addWidget(pPopSmtpSecurity, 2);
    mail->addRow(QStringLiteral("Server:"), serverRow);
    mail->addRow(QStringLiteral("User:"), pEdtSmtpUser);
    mail->addRow(QStringLiteral("Password:"), pEdtSmtpPassword);
    mail->addRow(QStringLiteral("From:"), pEdtSmtpFrom);
    mail->addRow(QStringLiteral("To:"), pEdtSmtpTo);
    mail->addRow(QStringLiteral("CA file:"), pEdtSmtpCAFile);
    mail->addRow(QString(), mailTest);

    auto [command, commandTest] = group(QStringLiteral("Command"), Command);
    pEdtCommand = Named(new QLineEdit, "edtCommand");
    pEdtCommand->setPlaceholderText(QStringLiteral("/path/to/program --and arguments"));
    pEdtCommandSeconds = Named(new QSpinBox, "edtCommandSeconds");
    pEdtCommandSeconds->setRange(1, 3600);
    pEdtCommandSeconds->setSuffix(QStringLiteral(" s"));
    command->addRow(QStringLiteral("Run:"), pEdtCommand);
    command->addRow(QStringLiteral("Time limit:"), pEdtCommandSeconds);
    command->addRow(QString(), commandTest);

    auto [mqtt, mqttTest] = group(QStringLiteral("MQTT"), Mqtt);
    pChkMqtt = Named(new QCheckBox(QStringLiteral("Rules as Home Assistant sensors, with events")),
                     "chkMqtt");
    mqtt->addRow(pChkMqtt, mqttTest);
    layout->addStretch();
    return page;
}

QWidget* wndAlerts::BuildWhenPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    pEdtQuietFrom = Named(new QLineEdit, "edtQuietFrom");
    pEdtQuietTo = Named(new QLineEdit, "edtQuietTo");
    // Examples, not values: empty fields mean no quiet hours.
    pEdtQuietFrom->setPlaceholderText(QStringLiteral("e.g. 22:00 (empty: never quiet)"));
    pEdtQuietTo->setPlaceholderText(QStringLiteral("e.g. 07:00"));
    pEdtRateMinutes = Named(new QSpinBox, "edtRateMinutes");
    pEdtRateMinutes->setRange(0, 24 * 60);
    pEdtRateMinutes->setSuffix(QStringLiteral(" min"));
    pEdtRateMinutes->setSpecialValueText(QStringLiteral("no limit"));
    form->addRow(QStringLiteral("Quiet from (HH:mm):"), pEdtQuietFrom);
    form->addRow(QStringLiteral("Quiet until (HH:mm):"), pEdtQuietTo);
    auto* quietMeaning = new QLabel(
        QStringLiteral("In quiet hours alerts wait; the newest goes out when they end."));
    quietMeaning->setWordWrap(true);
    form->addRow(QString(), quietMeaning);
    form->addRow(QStringLiteral("At most one message a channel every:"), pEdtRateMinutes);
    return page;
}

QString wndAlerts::UnitLabel() const {
    const wind::SpeedUnit* unit = wind::FindUnit(settings::Units.Text());
    return unit ? QString::fromLatin1(unit->label) : QStringLiteral("m/s");
}

void wndAlerts::init() {
    const AlertsSettings s = AlertsSettings::FromPrefs();
    pChkAlertsEnabled->setChecked(s.enabled);
    pRules = s.rules;
    pPopUnit->setItemText(0, QStringLiteral("the station's unit (%1)").arg(UnitLabel()));
    pLstRules->clear();
    for (const AlertRule& rule : pRules)
        pLstRules->addItem(RuleLine(rule));
    pChkDesktop->setChecked(s.desktop);
    pEdtNtfyServer->setText(s.ntfyServer);
    pEdtNtfyTopic->setText(s.ntfyTopic);
    pEdtNtfyToken->setText(s.ntfyToken);
    pEdtNtfyClick->setText(s.ntfyClick);
    pEdtSmtpServer->setText(s.smtpServer);
    pEdtSmtpPort->setValue(s.smtpPort);
    pPopSmtpSecurity->setCurrentIndex(qMax(0, pPopSmtpSecurity->findData(s.smtpSecurity)));
    pEdtSmtpUser->setText(s.smtpUser);
    pEdtSmtpPassword->setText(s.smtpPassword);
    pEdtSmtpFrom->setText(s.smtpFrom);
    pEdtSmtpTo->setText(s.smtpTo);
    pEdtSmtpCAFile->setText(s.smtpCAFile);
    pEdtCommand->setText(s.command);
    pEdtCommandSeconds->setValue(s.commandSeconds);
    pChkMqtt->setChecked(s.mqtt);
    pEdtQuietFrom->setText(s.quietFrom);
    pEdtQuietTo->setText(s.quietTo);
    pEdtRateMinutes->setValue(s.rateMinutes);
    pKeepInTray = s.keepInTray;
    pLstRules->setCurrentRow(pRules.isEmpty() ? -1 : 0);
    ShowRule(pLstRules->currentRow());
    if (!s.ruleErrors.isEmpty())
        pLblTestResult->setText(s.ruleErrors.join(QLatin1Char(' ')));
}

AlertsSettings wndAlerts::Fields() const {
    AlertsSettings s;
    s.enabled = pChkAlertsEnabled->isChecked();
    s.rules = pRules;
    s.desktop = pChkDesktop->isChecked();
    s.ntfyServer = pEdtNtfyServer->text().trimmed();
    s.ntfyTopic = pEdtNtfyTopic->text().trimmed();
    s.ntfyToken = pEdtNtfyToken->text().trimmed();
    s.ntfyClick = pEdtNtfyClick->text().trimmed();
    s.smtpServer = pEdtSmtpServer->text().trimmed();
    s.smtpPort = pEdtSmtpPort->value();
    s.smtpSecurity = pPopSmtpSecurity->currentData().toString();
    s.smtpUser = pEdtSmtpUser->text();
    s.smtpPassword = pEdtSmtpPassword->text();
    s.smtpFrom = pEdtSmtpFrom->text().trimmed();
    s.smtpTo = pEdtSmtpTo->text().trimmed();
    s.smtpCAFile = pEdtSmtpCAFile->text().trimmed();
    s.command = pEdtCommand->text().trimmed();
    s.commandSeconds = pEdtCommandSeconds->value();
    s.mqtt = pChkMqtt->isChecked();
    s.quietFrom = pEdtQuietFrom->text().trimmed();
    s.quietTo = pEdtQuietTo->text().trimmed();
    s.rateMinutes = pEdtRateMinutes->value();
    s.keepInTray = pKeepInTray;
    return s;
}

void wndAlerts::ShowRule(int row) {
    const bool have = row >= 0 && row < pRules.size();
    pPshRemoveRule->setEnabled(have);
    // Nothing to edit before a rule exists.
    pRuleEditor->setEnabled(have);
    pRuleEditor->setVisible(have);
    pLblNoRule->setVisible(!have);
    if (!have)
        return;
    const AlertRule& r = pRules.at(row);
    pShowing = true;
    pEdtRuleName->setText(r.name);
    pPopCondition->setCurrentIndex(
        qMax(0, pPopCondition->findData(QString::fromLatin1(WordsOf(r.condition).key))));
    pEdtValue->setValue(r.value);
    pEdtLow->setValue(r.low);
    pEdtHigh->setValue(r.high);
    pEdtFrom->setValue(r.sectorFrom);
    pEdtTo->setValue(r.sectorTo);
    pPopUnit->setCurrentIndex(qMax(0, pPopUnit->findData(r.unit)));
    pEdtOutput->setText(r.output);
    pEdtRunway->setText(r.runway);
    pEdtWindow->setValue(r.windowMinutes);
    pEdtSuspect->setValue(r.suspectMinutes);
    pEdtHold->setValue(r.holdSeconds);
    pEdtHysteresis->setValue(r.hysteresis);
    pChkRuleOn->setChecked(r.enabled);
    for (auto it = pChkRuleChannel.cbegin(); it != pChkRuleChannel.cend(); ++it)
        it.value()->setChecked(r.channels & it.key());
    pShowing = false;
    ShowRuleFields();
}

void wndAlerts::ShowRuleFields() {
    const auto condition = ConditionFromKey(pPopCondition->currentData().toString());
    if (!condition)
        return;
    const Condition c = *condition;
    const bool sector = c == Condition::Sector || c == Condition::SectorAndMean;
    const bool range = c == Condition::SectorAndMean;
    const bool wind = WordsOf(c).wind;
    pEdtValue->setEnabled(!sector && c != Condition::BoardLost && c != Condition::HistoryPaused &&
                          c != Condition::ProfileStop);
    for (QWidget* w : {static_cast<QWidget*>(pEdtFrom), static_cast<QWidget*>(pEdtTo)})
        w->setEnabled(sector);
    pEdtLow->setEnabled(range);
    pEdtHigh->setEnabled(range);
    pPopUnit->setEnabled(wind && c != Condition::Sector && c != Condition::ProfileStop &&
                         c != Condition::PersistentShift);
    pEdtOutput->setEnabled(c == Condition::OutputFailing || c == Condition::ProfileStop);
    pEdtRunway->setEnabled(c == Condition::Crosswind);
    pEdtWindow->setEnabled(c == Condition::DataQuality);
    pEdtSuspect->setEnabled(c == Condition::DataQuality);
    ShowRuleHints();
}

QString wndAlerts::RuleLine(const AlertRule& rule) const {
    AlertRule condition = rule;
    condition.name.clear();
    QString line = condition.Title(UnitLabel());
    if (rule.unit.size() > 0) {
        if (const wind::SpeedUnit* unit = wind::FindUnit(rule.unit))
            line = condition.Title(QString::fromLatin1(unit->label));
    }
    if (!rule.name.trimmed().isEmpty())
        line = rule.name.trimmed() + QStringLiteral(" — ") + line;
    if (!rule.enabled)
        line += QStringLiteral(" (off)");
    return line;
}

void wndAlerts::ShowRuleHints() {
    const auto condition = ConditionFromKey(pPopCondition->currentData().toString());
    if (!condition)
        return;
    const Condition c = *condition;
    QString unit = UnitLabel();
    if (const wind::SpeedUnit* chosen = wind::FindUnit(pPopUnit->currentData().toString()))
        unit = QString::fromLatin1(chosen->label);
    const QString value = QString::number(pEdtValue->value(), 'f', 1);
    const QString back = QString::number(pEdtHysteresis->value(), 'f', 1);
    QString valueUnit, meaning, clears;
    switch (c) {
    case Condition::GustAbove:
    case Condition::Mean2Above:
    case Condition::Mean10Above:
        valueUnit = unit;
        meaning = QStringLiteral("Raised when the figure reaches %1 %2.").arg(value, unit);
        clears = QStringLiteral("Clears when %1 %2 below the value.").arg(back, unit);
        break;
    case Condition::Mean2Below:
    case Condition::Mean10Below:
        valueUnit = unit;
        meaning = QStringLiteral("Raised when the figure falls to %1 %2.").arg(value, unit);
        clears = QStringLiteral("Clears when %1 %2 above the value.").arg(back, unit);
        break;
    case Condition::Sector:
        meaning = QStringLiteral("Raised when the wind comes from the sector, clockwise.");
        valueUnit = QStringLiteral("°");
        clears = QStringLiteral("Clears when %1° outside the sector.").arg(back);
        break;
    case Condition::SectorAndMean:
        valueUnit = unit;
        meaning = QStringLiteral("Raised when the wind comes from the sector with a 10-min "
                                 "mean from %1 to %2 %3.")
                      .arg(QString::number(pEdtLow->value(), 'f', 1),
                           QString::number(pEdtHigh->value(), 'f', 1), unit);
        clears = QStringLiteral("Clears when %1° outside the sector or %1 %2 outside the range.")
                     .arg(back, unit);
        break;
    case Condition::SilentBoard:
        valueUnit = QStringLiteral("s");
        meaning = QStringLiteral("Raised when no line came from the board for %1 s.").arg(value);
        clears = QStringLiteral("Clears when lines arrive again.");
        break;
    case Condition::VaneStuck:
        valueUnit = QStringLiteral("min");
        meaning = QStringLiteral("Raised when the vane has not moved for %1 min while the "
                                 "wind blows.")
                      .arg(value);
        clears = QStringLiteral("Clears when the vane moves again.");
        break;
    case Condition::Checksums:
        valueUnit = QStringLiteral("%");
        meaning = QStringLiteral("Raised when more than %1 % of the lines of the last 10 min "
                                 "fail their checksum.")
                      .arg(value);
        clears = QStringLiteral("Clears when %1 % below the value.").arg(back);
        break;
    case Condition::BoardLost:
        meaning = QStringLiteral("Raised when the board goes away; no value.");
        clears = QStringLiteral("Clears when the board is back.");
        break;
    case Condition::HistoryPaused:
        meaning = QStringLiteral("Raised when the wind history stops writing; no value.");
        clears = QStringLiteral("Clears when it writes again.");
        break;
    case Condition::DataQuality:
        valueUnit = QStringLiteral("%");
        meaning = QStringLiteral("Raised when more than %1 % of the seconds of the last %2 min "
                                 "failed the check of every reading")
                      .arg(value)
                      .arg(pEdtWindow->value());
        meaning += pEdtSuspect->value() > 0
                       ? QStringLiteral(", or the data has been suspect for %1 min.")
                             .arg(pEdtSuspect->value())
                       : QStringLiteral(".");
        clears = QStringLiteral("Clears when %1 % below the value and no suspect episode that "
                                "long is going on.")
                     .arg(back);
        break;
    case Condition::Crosswind:
        valueUnit = unit;
        meaning = QStringLiteral("Raised when the crosswind of the 2-min mean or of the gust on "
                                 "the runway (its ends as listed in the aviation settings) "
                                 "reaches %1 %2.")
                      .arg(value, unit);
        clears = QStringLiteral("Clears when %1 %2 below the value.").arg(back, unit);
        break;
    case Condition::OutputFailing:
        valueUnit = QStringLiteral("min");
        meaning = QStringLiteral("Raised when the output has not worked for %1 min.").arg(value);
        clears = QStringLiteral("Clears when it works again.");
        break;
    case Condition::ProfileStop:
        meaning = QStringLiteral("Raised when the go/no-go profile named below (any, when "
                                 "empty) says STOP; no value.");
        clears = QStringLiteral("Clears when it says CAUTION or GO again.");
        break;
    case Condition::MeanRising:
        valueUnit = unit;
        meaning = QStringLiteral("Raised when the mean wind rose by %1 %2 or more over the "
                                 "trend window (30 min unless set otherwise).")
                      .arg(value, unit);
        clears = QStringLiteral("Clears when %1 %2 below the value.").arg(back, unit);
        break;
    case Condition::PersistentShift:
        valueUnit = QStringLiteral("°");
        meaning = QStringLiteral("Raised when the direction shifts one way (not a swing) by %1° "
                                 "or more over the trend window.")
                      .arg(value);
        clears = QStringLiteral("Clears when %1° below the value.").arg(back);
        break;
    }
    pEdtValue->setSuffix(valueUnit.isEmpty() || c == Condition::Sector ||
                                 c == Condition::SectorAndMean
                             ? QString()
                             : QLatin1Char(' ') + valueUnit);
    const bool speedBack = WordsOf(c).wind && c != Condition::Sector;
    const bool percent = c == Condition::Checksums || c == Condition::DataQuality;
    pEdtHysteresis->setSuffix(c == Condition::Sector ? QStringLiteral("°")
                              : percent              ? QStringLiteral(" %")
                              : speedBack            ? QLatin1Char(' ') + unit
                                                     : QString());
    pEdtHysteresis->setEnabled(speedBack || c == Condition::Sector || percent);
    for (QDoubleSpinBox* spin : {pEdtLow, pEdtHigh})
        spin->setSuffix(QLatin1Char(' ') + unit);
    pLblValueMeaning->setText(meaning);
    pLblHoldMeaning->setText(
        pEdtHold->value() > 0
            ? QStringLiteral("Raised only once the condition has held %1 s.").arg(pEdtHold->value())
            : QStringLiteral("Raised as soon as the condition holds."));
    pLblClears->setText(clears);
}

void wndAlerts::TakeRule() {
    const int row = pLstRules->currentRow();
    if (pShowing || row < 0 || row >= pRules.size())
        return;
    AlertRule& r = pRules[row];
    r.name = pEdtRuleName->text();
    if (const auto c = ConditionFromKey(pPopCondition->currentData().toString()))
        r.condition = *c;
    r.value = pEdtValue->value();
    r.low = pEdtLow->value();
    r.high = pEdtHigh->value();
    r.sectorFrom = pEdtFrom->value();
    r.sectorTo = pEdtTo->value();
    r.unit = pPopUnit->currentData().toString();
    r.output = pEdtOutput->text().trimmed();
    r.runway = pEdtRunway->text().trimmed().toUpper();
    r.windowMinutes = pEdtWindow->value();
    r.suspectMinutes = pEdtSuspect->value();
    r.holdSeconds = pEdtHold->value();
    r.hysteresis = pEdtHysteresis->value();
    r.enabled = pChkRuleOn->isChecked();
    r.channels = 0;
    for (auto it = pChkRuleChannel.cbegin(); it != pChkRuleChannel.cend(); ++it)
        if (it.value()->isChecked())
            r.channels |= it.key();
    pLstRules->item(row)->setText(RuleLine(r));
}

void wndAlerts::pshAddRule_Action() {
    // A sensible first rule: the 2-minute mean at or above 20 in the station's unit.
    AlertRule rule;
    rule.condition = Condition::Mean2Above;
    rule.value = 20;
    rule.hysteresis = 2;
    rule.holdSeconds = 60;
    rule.channels = Desktop;
    rule.id = AlertRule::NewId();
    pRules.append(rule);
    pLstRules->addItem(RuleLine(rule));
    pLstRules->setCurrentRow(int(pRules.size()) - 1);
}

void wndAlerts::pshRemoveRule_Action() {
    const int row = pLstRules->currentRow();
    if (row < 0 || row >= pRules.size())
        return;
    pRules.removeAt(row);
    delete pLstRules->takeItem(row);
    ShowRule(pLstRules->currentRow());
}

void wndAlerts::pshTest_Action(Channel channel) {
    pLblTestResult->setText(QStringLiteral("Sending a test through %1…").arg(ChannelName(channel)));
    QPointer<wndAlerts> self(this);
    SendTest(
        channel, Fields(), this,
        [self](bool, const QString& sentence) {
            if (!self)
                return;
            self->pLblTestResult->setText(sentence);
            emit self->testFinished(sentence);
        },
        60000, pStation);
}

bool wndAlerts::pshSave_Action() {
    Fields().ToPrefs();
    if (!PrefsModule::SavePrefs()) {
        pLblTestResult->setText(QStringLiteral("The settings could not be written to %1.")
                                    .arg(PrefsModule::FilePath()));
        return false;
    }
    emit saved();
    return true;
}
