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
    chkAlertsEnabled = Named(new QCheckBox(QStringLiteral("Send alerts")), "chkAlertsEnabled");
    layout->addWidget(chkAlertsEnabled);
    auto* tabs = Named(new QTabWidget, "tabAlerts");
    tabs->addTab(BuildRulesPage(), QStringLiteral("Rules"));
    tabs->addTab(BuildChannelsPage(), QStringLiteral("Channels"));
    tabs->addTab(BuildWhenPage(), QStringLiteral("Quiet Hours"));
    layout->addWidget(tabs);
    lblTestResult = Named(new QLabel, "lblTestResult");
    lblTestResult->setWordWrap(true);
    layout->addWidget(lblTestResult);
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
    lstRules = Named(new QListWidget, "lstRules");
    lstRules->setWordWrap(true); // a rule's line is its name, condition and values
    left->addWidget(lstRules);
    auto* row = new QHBoxLayout;
    pshAddRule = Named(new QPushButton(QStringLiteral("Add")), "pshAddRule");
    pshRemoveRule = Named(new QPushButton(QStringLiteral("Remove")), "pshRemoveRule");
    row->addWidget(pshAddRule);
    row->addWidget(pshRemoveRule);
    left->addLayout(row);
    layout->addLayout(left, 2);

    ruleEditor = Named(new QWidget, "ruleEditor");
    auto* editor = new QVBoxLayout(ruleEditor);
    editor->setContentsMargins(0, 0, 0, 0);
    lblNoRule = Named(new QLabel(QStringLiteral("Press Add to make a rule.")), "lblNoRule");
    lblNoRule->setAlignment(Qt::AlignCenter);
    auto* right = new QVBoxLayout;
    right->addWidget(lblNoRule);
    right->addWidget(ruleEditor);
    auto* form = new QFormLayout;
    editor->addLayout(form);
    edtRuleName = Named(new QLineEdit, "edtRuleName");
    edtRuleName->setPlaceholderText(QStringLiteral("made from the condition"));
    popCondition = Named(new QComboBox, "popCondition");
    for (const ConditionWords& words : Conditions())
        popCondition->addItem(QString::fromLatin1(words.label), QString::fromLatin1(words.key));
    const auto number = [](const char* name, double max, int decimals) {
        auto* spin = Named(new QDoubleSpinBox, name);
        spin->setRange(0, max);
        spin->setDecimals(decimals);
        return spin;
    };
    edtValue = number("edtValue", 100000, 1);
    edtLow = number("edtLow", 1000, 1);
    edtHigh = number("edtHigh", 1000, 1);
    edtHysteresis = number("edtHysteresis", 1000, 1);
    edtFrom = Named(new QSpinBox, "edtFrom");
    edtTo = Named(new QSpinBox, "edtTo");
    for (QSpinBox* spin : {edtFrom, edtTo}) {
        spin->setRange(0, 359);
        spin->setSuffix(QStringLiteral("°"));
    }
    popUnit = Named(new QComboBox, "popUnit");
    popUnit->addItem(QStringLiteral("the station's unit (%1)").arg(UnitLabel()), QString());
    int count = 0;
    const wind::SpeedUnit* units = wind::Units(&count);
    for (int i = 0; i < count; ++i)
        popUnit->addItem(QString::fromLatin1(units[i].label),
                         QString::fromLatin1(units[i].written));
    edtOutput = Named(new QLineEdit, "edtOutput");
    edtOutput->setPlaceholderText(QStringLiteral("any output (or mqtt, history, ...)"));
    edtHold = Named(new QSpinBox, "edtHold");
    edtHold->setRange(0, 24 * 3600);
    edtHold->setSuffix(QStringLiteral(" s"));
    chkRuleOn = Named(new QCheckBox(QStringLiteral("On")), "chkRuleOn");
    chkRuleOn->setToolTip(QStringLiteral("Off: the rule is kept but never raises an alert."));
    const auto hint = [](const char* name) {
        auto* label = Named(new QLabel, name);
        label->setWordWrap(true);
        QFont small = label->font();
        if (small.pointSizeF() > 1)
            small.setPointSizeF(small.pointSizeF() * 0.9);
        label->setFont(small);
        return label;
    };
    lblValueMeaning = hint("lblValueMeaning");
    lblHoldMeaning = hint("lblHoldMeaning");
    lblClears = hint("lblClears");
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(edtRuleName, 1);
    nameRow->addWidget(chkRuleOn);
    form->addRow(QStringLiteral("Name:"), nameRow);
    form->addRow(QStringLiteral("When:"), popCondition);
    form->addRow(QStringLiteral("Value:"), edtValue);
    form->addRow(QString(), lblValueMeaning);
    form->addRow(QStringLiteral("Unit:"), popUnit);
    form->addRow(QStringLiteral("Sector from:"), edtFrom);
    form->addRow(QStringLiteral("Sector to:"), edtTo);
    form->addRow(QStringLiteral("Mean from:"), edtLow);
    form->addRow(QStringLiteral("Mean to:"), edtHigh);
    form->addRow(QStringLiteral("Output:"), edtOutput);
    form->addRow(QStringLiteral("For at least:"), edtHold);
    form->addRow(QString(), lblHoldMeaning);
    form->addRow(QStringLiteral("Clears past:"), edtHysteresis);
    form->addRow(QString(), lblClears);
    auto* channels = new QHBoxLayout;
    for (Channel kind : ChannelList()) {
        auto* box = new QCheckBox(ChannelName(kind));
        box->setObjectName(QStringLiteral("chkRule_") + ChannelKey(kind));
        chkRuleChannel.insert(kind, box);
        channels->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &wndAlerts::TakeRule);
    }
    form->addRow(QStringLiteral("Tell by:"), channels);
    editor->addStretch();
    layout->addLayout(right, 3);

    connect(lstRules, &QListWidget::currentRowChanged, this, &wndAlerts::ShowRule);
    connect(pshAddRule, &QPushButton::clicked, this, &wndAlerts::pshAddRule_Action);
    connect(pshRemoveRule, &QPushButton::clicked, this, &wndAlerts::pshRemoveRule_Action);
    connect(edtRuleName, &QLineEdit::textEdited, this, &wndAlerts::TakeRule);
    connect(edtOutput, &QLineEdit::textEdited, this, &wndAlerts::TakeRule);
    connect(popCondition, &QComboBox::currentIndexChanged, this, [this] {
        TakeRule();
        ShowRuleFields();
    });
    connect(popUnit, &QComboBox::currentIndexChanged, this, &wndAlerts::TakeRule);
    for (QDoubleSpinBox* spin : {edtValue, edtLow, edtHigh, edtHysteresis})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &wndAlerts::TakeRule);
    connect(popUnit, &QComboBox::currentIndexChanged, this, &wndAlerts::ShowRuleHints);
    for (QDoubleSpinBox* spin : {edtValue, edtHysteresis})
        connect(spin, &QDoubleSpinBox::valueChanged, this, &wndAlerts::ShowRuleHints);
    connect(edtHold, &QSpinBox::valueChanged, this, &wndAlerts::ShowRuleHints);
    for (QSpinBox* spin : {edtFrom, edtTo, edtHold})
        connect(spin, &QSpinBox::valueChanged, this, &wndAlerts::TakeRule);
    connect(chkRuleOn, &QCheckBox::toggled, this, &wndAlerts::TakeRule);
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
    chkDesktop = Named(new QCheckBox(QStringLiteral("Show a notification")), "chkDesktop");
    desktop->addRow(chkDesktop, desktopTest);

    auto [ntfy, ntfyTest] = group(QStringLiteral("ntfy"), Ntfy);
    edtNtfyServer = Named(new QLineEdit, "edtNtfyServer");
    edtNtfyTopic = Named(new QLineEdit, "edtNtfyTopic");
    edtNtfyToken = Named(new QLineEdit, "edtNtfyToken");
    edtNtfyToken->setEchoMode(QLineEdit::Password);
    edtNtfyToken->setPlaceholderText(QStringLiteral("only for a protected topic"));
    edtNtfyClick = Named(new QLineEdit, "edtNtfyClick");
    edtNtfyClick->setPlaceholderText(QStringLiteral("the page a tap opens (optional)"));
    ntfy->addRow(QStringLiteral("Server:"), edtNtfyServer);
    ntfy->addRow(QStringLiteral("Topic:"), edtNtfyTopic);
    ntfy->addRow(QStringLiteral("Token:"), edtNtfyToken);
    ntfy->addRow(QStringLiteral("Opens:"), edtNtfyClick);
    ntfy->addRow(QString(), ntfyTest);

    auto [mail, mailTest] = group(QStringLiteral("E-mail"), Email);
    edtSmtpServer = Named(new QLineEdit, "edtSmtpServer");
    edtSmtpPort = Named(new QSpinBox, "edtSmtpPort");
    edtSmtpPort->setRange(1, 65535);
    popSmtpSecurity = Named(new QComboBox, "popSmtpSecurity");
    popSmtpSecurity->addItem(QStringLiteral("STARTTLS"), QStringLiteral("starttls"));
    popSmtpSecurity->addItem(QStringLiteral("TLS"), QStringLiteral("tls"));
    popSmtpSecurity->addItem(QStringLiteral("None (a relay on this machine)"),
                             QStringLiteral("none"));
    edtSmtpUser = Named(new QLineEdit, "edtSmtpUser");
    edtSmtpPassword = Named(new QLineEdit, "edtSmtpPassword");
    edtSmtpPassword->setEchoMode(QLineEdit::Password);
    edtSmtpFrom = Named(new QLineEdit, "edtSmtpFrom");
    edtSmtpTo = Named(new QLineEdit, "edtSmtpTo");
    edtSmtpTo->setPlaceholderText(QStringLiteral("one or more, separated by commas"));
    edtSmtpCAFile = Named(new QLineEdit, "edtSmtpCAFile");
    edtSmtpCAFile->setPlaceholderText(QStringLiteral("the system's authorities"));
    auto* serverRow = new QHBoxLayout;
    serverRow->addWidget(edtSmtpServer, 3);
    serverRow->addWidget(edtSmtpPort, 1);
    serverRow->addWidget(popSmtpSecurity, 2);
    mail->addRow(QStringLiteral("Server:"), serverRow);
    mail->addRow(QStringLiteral("User:"), edtSmtpUser);
    mail->addRow(QStringLiteral("Password:"), edtSmtpPassword);
    mail->addRow(QStringLiteral("From:"), edtSmtpFrom);
    mail->addRow(QStringLiteral("To:"), edtSmtpTo);
    mail->addRow(QStringLiteral("CA file:"), edtSmtpCAFile);
    mail->addRow(QString(), mailTest);

    auto [command, commandTest] = group(QStringLiteral("Command"), Command);
    edtCommand = Named(new QLineEdit, "edtCommand");
    edtCommand->setPlaceholderText(QStringLiteral("/path/to/program --and arguments"));
    edtCommandSeconds = Named(new QSpinBox, "edtCommandSeconds");
    edtCommandSeconds->setRange(1, 3600);
    edtCommandSeconds->setSuffix(QStringLiteral(" s"));
    command->addRow(QStringLiteral("Run:"), edtCommand);
    command->addRow(QStringLiteral("Time limit:"), edtCommandSeconds);
    command->addRow(QString(), commandTest);

    auto [mqtt, mqttTest] = group(QStringLiteral("MQTT"), Mqtt);
    chkMqtt = Named(new QCheckBox(QStringLiteral("Rules as Home Assistant sensors, with events")),
                    "chkMqtt");
    mqtt->addRow(chkMqtt, mqttTest);
    layout->addStretch();
    return page;
}

QWidget* wndAlerts::BuildWhenPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    edtQuietFrom = Named(new QLineEdit, "edtQuietFrom");
    edtQuietTo = Named(new QLineEdit, "edtQuietTo");
    // Examples, not values: empty fields mean no quiet hours.
    edtQuietFrom->setPlaceholderText(QStringLiteral("e.g. 22:00 (empty: never quiet)"));
    edtQuietTo->setPlaceholderText(QStringLiteral("e.g. 07:00"));
    edtRateMinutes = Named(new QSpinBox, "edtRateMinutes");
    edtRateMinutes->setRange(0, 24 * 60);
    edtRateMinutes->setSuffix(QStringLiteral(" min"));
    edtRateMinutes->setSpecialValueText(QStringLiteral("no limit"));
    form->addRow(QStringLiteral("Quiet from (HH:mm):"), edtQuietFrom);
    form->addRow(QStringLiteral("Quiet until (HH:mm):"), edtQuietTo);
    auto* quietMeaning = new QLabel(
        QStringLiteral("In quiet hours alerts wait; the newest goes out when they end."));
    quietMeaning->setWordWrap(true);
    form->addRow(QString(), quietMeaning);
    form->addRow(QStringLiteral("At most one message a channel every:"), edtRateMinutes);
    return page;
}

QString wndAlerts::UnitLabel() const {
    const wind::SpeedUnit* unit = wind::FindUnit(settings::Units.Text());
    return unit ? QString::fromLatin1(unit->label) : QStringLiteral("m/s");
}

void wndAlerts::init() {
    const AlertsSettings s = AlertsSettings::FromPrefs();
    chkAlertsEnabled->setChecked(s.enabled);
    rules_ = s.rules;
    popUnit->setItemText(0, QStringLiteral("the station's unit (%1)").arg(UnitLabel()));
    lstRules->clear();
    for (const AlertRule& rule : rules_)
        lstRules->addItem(RuleLine(rule));
    chkDesktop->setChecked(s.desktop);
    edtNtfyServer->setText(s.ntfyServer);
    edtNtfyTopic->setText(s.ntfyTopic);
    edtNtfyToken->setText(s.ntfyToken);
    edtNtfyClick->setText(s.ntfyClick);
    edtSmtpServer->setText(s.smtpServer);
    edtSmtpPort->setValue(s.smtpPort);
    popSmtpSecurity->setCurrentIndex(qMax(0, popSmtpSecurity->findData(s.smtpSecurity)));
    edtSmtpUser->setText(s.smtpUser);
    edtSmtpPassword->setText(s.smtpPassword);
    edtSmtpFrom->setText(s.smtpFrom);
    edtSmtpTo->setText(s.smtpTo);
    edtSmtpCAFile->setText(s.smtpCAFile);
    edtCommand->setText(s.command);
    edtCommandSeconds->setValue(s.commandSeconds);
    chkMqtt->setChecked(s.mqtt);
    edtQuietFrom->setText(s.quietFrom);
    edtQuietTo->setText(s.quietTo);
    edtRateMinutes->setValue(s.rateMinutes);
    keepInTray_ = s.keepInTray;
    lstRules->setCurrentRow(rules_.isEmpty() ? -1 : 0);
    ShowRule(lstRules->currentRow());
    if (!s.ruleErrors.isEmpty())
        lblTestResult->setText(s.ruleErrors.join(QLatin1Char(' ')));
}

AlertsSettings wndAlerts::Fields() const {
    AlertsSettings s;
    s.enabled = chkAlertsEnabled->isChecked();
    s.rules = rules_;
    s.desktop = chkDesktop->isChecked();
    s.ntfyServer = edtNtfyServer->text().trimmed();
    s.ntfyTopic = edtNtfyTopic->text().trimmed();
    s.ntfyToken = edtNtfyToken->text().trimmed();
    s.ntfyClick = edtNtfyClick->text().trimmed();
    s.smtpServer = edtSmtpServer->text().trimmed();
    s.smtpPort = edtSmtpPort->value();
    s.smtpSecurity = popSmtpSecurity->currentData().toString();
    s.smtpUser = edtSmtpUser->text();
    s.smtpPassword = edtSmtpPassword->text();
    s.smtpFrom = edtSmtpFrom->text().trimmed();
    s.smtpTo = edtSmtpTo->text().trimmed();
    s.smtpCAFile = edtSmtpCAFile->text().trimmed();
    s.command = edtCommand->text().trimmed();
    s.commandSeconds = edtCommandSeconds->value();
    s.mqtt = chkMqtt->isChecked();
    s.quietFrom = edtQuietFrom->text().trimmed();
    s.quietTo = edtQuietTo->text().trimmed();
    s.rateMinutes = edtRateMinutes->value();
    s.keepInTray = keepInTray_;
    return s;
}

void wndAlerts::ShowRule(int row) {
    const bool have = row >= 0 && row < rules_.size();
    pshRemoveRule->setEnabled(have);
    // Nothing to edit before a rule exists.
    ruleEditor->setEnabled(have);
    ruleEditor->setVisible(have);
    lblNoRule->setVisible(!have);
    if (!have)
        return;
    const AlertRule& r = rules_.at(row);
    showing_ = true;
    edtRuleName->setText(r.name);
    popCondition->setCurrentIndex(
        qMax(0, popCondition->findData(QString::fromLatin1(WordsOf(r.condition).key))));
    edtValue->setValue(r.value);
    edtLow->setValue(r.low);
    edtHigh->setValue(r.high);
    edtFrom->setValue(r.sectorFrom);
    edtTo->setValue(r.sectorTo);
    popUnit->setCurrentIndex(qMax(0, popUnit->findData(r.unit)));
    edtOutput->setText(r.output);
    edtHold->setValue(r.holdSeconds);
    edtHysteresis->setValue(r.hysteresis);
    chkRuleOn->setChecked(r.enabled);
    for (auto it = chkRuleChannel.cbegin(); it != chkRuleChannel.cend(); ++it)
        it.value()->setChecked(r.channels & it.key());
    showing_ = false;
    ShowRuleFields();
}

void wndAlerts::ShowRuleFields() {
    const auto condition = ConditionFromKey(popCondition->currentData().toString());
    if (!condition)
        return;
    const Condition c = *condition;
    const bool sector = c == Condition::Sector || c == Condition::SectorAndMean;
    const bool range = c == Condition::SectorAndMean;
    const bool wind = WordsOf(c).wind;
    edtValue->setEnabled(!sector && c != Condition::BoardLost && c != Condition::HistoryPaused);
    for (QWidget* w : {static_cast<QWidget*>(edtFrom), static_cast<QWidget*>(edtTo)})
        w->setEnabled(sector);
    edtLow->setEnabled(range);
    edtHigh->setEnabled(range);
    popUnit->setEnabled(wind && c != Condition::Sector);
    edtOutput->setEnabled(c == Condition::OutputFailing);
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
    const auto condition = ConditionFromKey(popCondition->currentData().toString());
    if (!condition)
        return;
    const Condition c = *condition;
    QString unit = UnitLabel();
    if (const wind::SpeedUnit* chosen = wind::FindUnit(popUnit->currentData().toString()))
        unit = QString::fromLatin1(chosen->label);
    const QString value = QString::number(edtValue->value(), 'f', 1);
    const QString back = QString::number(edtHysteresis->value(), 'f', 1);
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
                      .arg(QString::number(edtLow->value(), 'f', 1),
                           QString::number(edtHigh->value(), 'f', 1), unit);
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
    case Condition::OutputFailing:
        valueUnit = QStringLiteral("min");
        meaning = QStringLiteral("Raised when the output has not worked for %1 min.").arg(value);
        clears = QStringLiteral("Clears when it works again.");
        break;
    }
    edtValue->setSuffix(valueUnit.isEmpty() || c == Condition::Sector ||
                                c == Condition::SectorAndMean
                            ? QString()
                            : QLatin1Char(' ') + valueUnit);
    const bool speedBack = WordsOf(c).wind && c != Condition::Sector;
    edtHysteresis->setSuffix(c == Condition::Sector      ? QStringLiteral("°")
                             : c == Condition::Checksums ? QStringLiteral(" %")
                             : speedBack                 ? QLatin1Char(' ') + unit
                                                         : QString());
    edtHysteresis->setEnabled(speedBack || c == Condition::Sector || c == Condition::Checksums);
    for (QDoubleSpinBox* spin : {edtLow, edtHigh})
        spin->setSuffix(QLatin1Char(' ') + unit);
    lblValueMeaning->setText(meaning);
    lblHoldMeaning->setText(
        edtHold->value() > 0
            ? QStringLiteral("Raised only once the condition has held %1 s.").arg(edtHold->value())
            : QStringLiteral("Raised as soon as the condition holds."));
    lblClears->setText(clears);
}

void wndAlerts::TakeRule() {
    const int row = lstRules->currentRow();
    if (showing_ || row < 0 || row >= rules_.size())
        return;
    AlertRule& r = rules_[row];
    r.name = edtRuleName->text();
    if (const auto c = ConditionFromKey(popCondition->currentData().toString()))
        r.condition = *c;
    r.value = edtValue->value();
    r.low = edtLow->value();
    r.high = edtHigh->value();
    r.sectorFrom = edtFrom->value();
    r.sectorTo = edtTo->value();
    r.unit = popUnit->currentData().toString();
    r.output = edtOutput->text().trimmed();
    r.holdSeconds = edtHold->value();
    r.hysteresis = edtHysteresis->value();
    r.enabled = chkRuleOn->isChecked();
    r.channels = 0;
    for (auto it = chkRuleChannel.cbegin(); it != chkRuleChannel.cend(); ++it)
        if (it.value()->isChecked())
            r.channels |= it.key();
    lstRules->item(row)->setText(RuleLine(r));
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
    rules_.append(rule);
    lstRules->addItem(RuleLine(rule));
    lstRules->setCurrentRow(int(rules_.size()) - 1);
}

void wndAlerts::pshRemoveRule_Action() {
    const int row = lstRules->currentRow();
    if (row < 0 || row >= rules_.size())
        return;
    rules_.removeAt(row);
    delete lstRules->takeItem(row);
    ShowRule(lstRules->currentRow());
}

void wndAlerts::pshTest_Action(Channel channel) {
    lblTestResult->setText(QStringLiteral("Sending a test through %1…").arg(ChannelName(channel)));
    QPointer<wndAlerts> self(this);
    SendTest(
        channel, Fields(), this,
        [self](bool, const QString& sentence) {
            if (!self)
                return;
            self->lblTestResult->setText(sentence);
            emit self->testFinished(sentence);
        },
        60000, station_);
}

bool wndAlerts::pshSave_Action() {
    Fields().ToPrefs();
    if (!PrefsModule::SavePrefs()) {
        lblTestResult->setText(QStringLiteral("The settings could not be written to %1.")
                                   .arg(PrefsModule::FilePath()));
        return false;
    }
    emit saved();
    return true;
}
