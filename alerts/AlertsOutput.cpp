// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts/AlertsOutput.h"

#include "alerts/AlertChannels.h"
#include "output/StationView.h"
#include "wind/WindUnits.h"

using namespace alerts;

namespace {

// The rules are looked at on the clock's half seconds, a little after each (the history's
// figures then hold the second or half second just gone). The time the engine is given is the
// half second itself, so a hold of whole seconds ends exactly on a look and never waits for
// the next one because a timer came a millisecond early: a condition is seen within half a
// second, and a held one is raised within half a second of its hold ending.
constexpr qint64 kEvaluateEveryMs = 500;
constexpr qint64 kAfterMarkMs = 5;

// Everything the channels are built from (secrets included, kept only in memory).
QString ChannelsKey(const AlertsSettings& s) {
    return QStringList{s.desktop ? QStringLiteral("1") : QStringLiteral("0"),
                       s.ntfyServer,
                       s.ntfyTopic,
                       s.ntfyToken,
                       s.ntfyClick,
                       s.smtpServer,
                       QString::number(s.smtpPort),
                       s.smtpSecurity,
                       s.smtpUser,
                       s.smtpPassword,
                       s.smtpFrom,
                       s.smtpTo,
                       s.smtpCAFile,
                       s.command,
                       QString::number(s.commandSeconds),
                       s.mqtt ? QStringLiteral("1") : QStringLiteral("0")}
        .join(QChar(0));
}

} // namespace

AlertsOutput::AlertsOutput(StationView& station, QObject* parent) : StationOutput(station, parent) {
    pTick.setSingleShot(true);
    pTick.setTimerType(Qt::PreciseTimer);
    connect(&pTick, &QTimer::timeout, this, &AlertsOutput::Tick);
}

void AlertsOutput::ArmTick() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    pTick.start(int(kEvaluateEveryMs - now % kEvaluateEveryMs + kAfterMarkMs));
}

void AlertsOutput::Tick() {
    if (!pRunning)
        return;
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    Evaluate(QDateTime::fromMSecsSinceEpoch(nowMs - nowMs % kEvaluateEveryMs, Qt::UTC));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto& [channel, message] : pGate.Due(now))
        Deliver(channel, message);
    ArmTick();
}

AlertsOutput::~AlertsOutput() = default;

void AlertsOutput::ApplySettings() {
    Apply(AlertsSettings::FromPrefs());
}

void AlertsOutput::Apply(const AlertsSettings& settings) {
    const bool wasRunning = pRunning;
    pSettings = settings;
    for (const QString& error : settings.ruleErrors)
        emit messageForUser({error, StationMessage::Kind::Warning, OutputName()});
    pRunning = settings.enabled && !settings.rules.isEmpty();
    if (!pRunning) {
        Stop();
        // Nothing to show in home automation: what was shown is cleared there.
        Station().AnnounceAlertRules({});
        if (wasRunning)
            emit healthChanged();
        return;
    }
    pEngine.SetRules(settings.rules);
    pNeedOutputs = false;
    pNeedHistory = false;
    pNeedRunways = false;
    for (const AlertRule& rule : settings.rules) {
        pNeedOutputs = pNeedOutputs || (rule.enabled && rule.condition == Condition::OutputFailing);
        pNeedHistory = pNeedHistory || (rule.enabled && rule.condition == Condition::HistoryPaused);
        pNeedRunways = pNeedRunways || (rule.enabled && rule.condition == Condition::Crosswind);
    }
    pGate.SetPolicy(settings.GatePolicy());
    // The channels the rules use, and how they are set up: a change of either builds them anew.
    unsigned wanted = 0;
    for (const AlertRule& rule : settings.rules)
        wanted |= rule.enabled ? rule.channels : 0u;
    const QString key = ChannelsKey(settings) + QChar(0) + QString::number(wanted);
    if (key != pChannelsKey) {
        pChannels.clear();
        pChannelsKey = key;
        for (Channel kind : ChannelList()) {
            if (!(wanted & kind))
                continue;
            QString problem;
            std::unique_ptr<AlertChannel> channel =
                MakeChannel(kind, settings, &problem, &Station());
            if (!channel) {
                pLastOk[kind] = false;
                pLastWords[kind] = problem;
                emit messageForUser(
                    {QStringLiteral("Alerts cannot use %1: %2").arg(ChannelName(kind), problem),
                     StationMessage::Kind::Warning, OutputName()});
                continue;
            }
            connect(channel.get(), &AlertChannel::finished, this,
                    [this, kind](bool ok, const QString& words) { Answered(kind, ok, words); });
            pChannels[kind] = std::move(channel);
        }
    }
    PublishRules();
    ArmTick();
    if (!wasRunning)
        emit healthChanged();
}

void AlertsOutput::PublishRules() {
    // The rules that go to home automation, with their ids and whether each is on now; the
    // station's MQTT output shows them (and clears those no longer in the list).
    QList<AnnouncedRule> rules;
    const QList<AlertRule>& list = pEngine.Rules();
    if (pChannels.count(Mqtt))
        for (int i = 0; i < list.size(); ++i) {
            const AlertRule& rule = list.at(i);
            if (rule.enabled && (rule.channels & Mqtt))
                rules.append({rule.id, rule.Title(UnitLabel()), !WordsOf(rule.condition).wind,
                              pEngine.Active(i)});
        }
    Station().AnnounceAlertRules(rules);
}

QString AlertsOutput::UnitLabel() const {
    const wind::SpeedUnit* unit = wind::FindUnit(Station().Units());
    return unit ? QString::fromLatin1(unit->label) : QStringLiteral("m/s");
}

void AlertsOutput::ConnectionChanged(StationState::Connection state) {
    Q_UNUSED(state)
    if (pRunning)
        Evaluate();
}

void AlertsOutput::Stop() {
    // The rules stay announced: a program that quits keeps its entities in Home Assistant.
    pTick.stop();
    pChannels.clear();
    pChannelsKey.clear();
    pEngine.SetRules({});
    pGate.Clear();
}

// Everything the rules look at, taken once for all of them; what no rule looks at is left out.
AlertInputs AlertsOutput::Inputs(const QDateTime& now) const {
    AlertInputs in;
    in.now = now;
    const StationView& station = Station();
    in.figures = station.Figures();
    bool haveReading = false;
    const StationReading last = station.LastReading(&haveReading);
    if (haveReading)
        in.direction = last.directionDegrees;
    in.connection = station.State();
    in.lastLineTime = station.LastLineTime();
    in.acceptedLines = station.AcceptedLines();
    for (const auto& [reason, count] : station.RejectedLines())
        if (reason == QLatin1String("checksum"))
            in.checksumErrors = count;
    if (pNeedOutputs || pNeedHistory) {
        const QList<OutputHealth> health = station.OutputsHealth();
        // The history's health is not ok while it is paused (recording, not read-only).
        for (const OutputHealth& output : health)
            if (output.name == QLatin1String("history"))
                in.historyPaused = output.enabled && !output.ok;
        if (pNeedOutputs)
            in.outputs = health;
    }
    in.unit = station.Units();
    if (pNeedRunways)
        in.runways = station.Aviation().ends;
    in.work = station.Work();
    return in;
}

void AlertsOutput::Evaluate() {
    Evaluate(QDateTime::currentDateTimeUtc());
}

void AlertsOutput::Evaluate(const QDateTime& now) {
    if (!pRunning)
        return;
    const QList<AlertEvent> events = pEngine.Evaluate(Inputs(now));
    for (const AlertEvent& event : events)
        Dispatch(event);
    if (!events.isEmpty()) {
        PublishRules();
        emit alertsChanged(pEngine.ActiveCount());
        emit healthChanged();
    }
}

QStringList AlertsOutput::ActiveTitles() const {
    QStringList titles;
    for (int i = 0; i < pEngine.Rules().size(); ++i)
        if (pEngine.Active(i))
            titles << pEngine.Rules().at(i).Title(UnitLabel());
    return titles;
}

void AlertsOutput::Dispatch(const AlertEvent& event) {
    const AlertRule& rule = pEngine.Rules().at(event.rule);
    emit messageForUser(
        {event.text, event.raised ? StationMessage::Kind::Warning : StationMessage::Kind::Recovery,
         OutputName()});
    AlertMessage message;
    message.title = event.title;
    message.text = event.text;
    message.state = event.state;
    message.rule = rule.id;
    message.condition = QString::fromLatin1(WordsOf(rule.condition).key);
    message.time = event.time;
    message.value = event.value;
    message.unit = event.unitLabel;
    message.health = event.health;
    for (Channel kind : ChannelList()) {
        if (!(rule.channels & kind) || !pChannels.count(kind))
            continue;
        // MQTT carries a state, not a message: never held back by quiet hours or the rate
        // limit, only retried like the rest.
        if (const auto now = pGate.Offer(kind, message, event.time, kind != Mqtt))
            Deliver(kind, *now);
    }
}

void AlertsOutput::Deliver(Channel kind, const AlertMessage& message) {
    const auto found = pChannels.find(kind);
    if (found != pChannels.end())
        found->second->Send(message);
}

void AlertsOutput::Answered(Channel kind, bool ok, const QString& words) {
    // A failure is offered again after the back-off (Tick hands it over when due).
    pGate.Answered(kind, ok, QDateTime::currentDateTimeUtc());
    const bool wasOk = pLastOk.count(kind) ? pLastOk[kind] : true;
    pLastOk[kind] = ok;
    pLastWords[kind] = words;
    if (ok) {
        ++pSuccesses;
        pLastSuccess = QDateTime::currentDateTimeUtc();
        if (!wasOk)
            emit messageForUser({QStringLiteral("Alerts reach %1 again.").arg(ChannelName(kind)),
                                 StationMessage::Kind::Recovery, OutputName()});
    } else {
        ++pFailures;
        if (wasOk)
            emit messageForUser(
                {QStringLiteral("An alert did not reach %1: %2").arg(ChannelName(kind), words),
                 StationMessage::Kind::Warning, OutputName()});
    }
    if (ok != wasOk)
        emit healthChanged();
    emit delivered(kind, ok, words);
}

OutputHealth AlertsOutput::Health() const {
    OutputHealth h;
    h.name = OutputName();
    h.enabled = pRunning;
    h.lastSuccess = pLastSuccess;
    h.successes = pSuccesses;
    h.failures = pFailures;
    if (!pRunning) {
        h.state = pSettings.enabled ? QStringLiteral("no rules") : QStringLiteral("off");
        return h;
    }
    QStringList parts;
    const int active = pEngine.ActiveCount();
    parts << (active == 0
                  ? QStringLiteral("all clear")
                  : QStringLiteral("%1 alert%2 on").arg(active).arg(active == 1 ? "" : "s"));
    for (const auto& [kind, ok] : pLastOk) {
        h.ok = h.ok && ok;
        if (!ok)
            parts << ChannelName(kind) + QStringLiteral(": ") + pLastWords.at(kind);
    }
    h.state = parts.join(QStringLiteral("; "));
    return h;
}
