// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "alerts/AlertChannel.h"
#include "alerts/AlertEngine.h"
#include "alerts/AlertGate.h"
#include "alerts/AlertsSettings.h"
#include "output/StationOutput.h"

#include <QTimer>

#include <map>
#include <memory>

// The station's alerts: the user's rules over the wind figures and the station's health,
// looked at twice a second on the clock's half seconds (the figures move with the seconds
// and hold times are whole seconds) and at once when the connection changes, never per
// reading; each alert and "all clear" goes to the rule's channels through quiet hours and the
// rate limit; one that fails is offered again after the outputs' back-off until delivered or
// replaced by a newer one. The rules that go to home automation are announced to the station,
// whose MQTT output publishes them.
// The described speed alarm is not one of them: it stays where it always was.
class AlertsOutput : public StationOutput {
    Q_OBJECT
public:
    explicit AlertsOutput(StationView& station, QObject* parent = nullptr);
    ~AlertsOutput() override;

    QString OutputName() const override { return QStringLiteral("alerts"); }
    void ApplySettings() override;
    // As ApplySettings, from settings given rather than read.
    void Apply(const AlertsSettings& settings);
    // Each judged second, for the data-quality rules.
    void TakeSecond(const WindSecond& second) override { pEngine.TakeSecond(second); }
    void ConnectionChanged(StationState::Connection state) override;
    void Stop() override;
    OutputHealth Health() const override;

    // Looks at the rules now (also done twice a second and when the connection changes).
    void Evaluate();
    int ActiveCount() const { return pEngine.ActiveCount(); }
    // The titles of the alerts that are on now.
    QStringList ActiveTitles() const;

signals:
    // An alert was raised or cleared: `active` alerts are on now.
    void alertsChanged(int active);
    // A channel answered (for the window's status line and tests).
    void delivered(alerts::Channel channel, bool ok, const QString& words);

private:
    alerts::AlertInputs Inputs(const QDateTime& now) const;
    void Evaluate(const QDateTime& now);
    void Tick();
    void ArmTick();
    void Dispatch(const alerts::AlertEvent& event);
    void Deliver(alerts::Channel channel, const AlertMessage& message);
    void Answered(alerts::Channel channel, bool ok, const QString& words);
    void PublishRules();
    QString UnitLabel() const;

    AlertsSettings pSettings;
    QString pChannelsKey; // the channel settings the channels were built from
    bool pRunning = false;
    alerts::AlertEngine pEngine;
    alerts::AlertGate pGate;
    std::map<alerts::Channel, std::unique_ptr<AlertChannel>> pChannels;
    std::map<alerts::Channel, QString> pLastWords;
    std::map<alerts::Channel, bool> pLastOk;
    bool pNeedOutputs = false; // a rule looks at the other outputs' health
    bool pNeedHistory = false; // a rule looks at whether the history is paused
    bool pNeedRunways = false; // a rule looks at the runways' crosswind
    QTimer pTick;
    QDateTime pLastSuccess;
    quint64 pSuccesses = 0;
    quint64 pFailures = 0;
};
