// SPDX-License-Identifier: GPL-3.0-or-later
// The station's outputs: each hears of every reading and event, in the order it was added.
#include "station/WindStation.h"

#include "alerts/AlertsOutput.h"
#include "gonogo/GoNoGoOutput.h"
#include "history/HistoryOutput.h"
#include "instrument/WeatherData.h"
#include "logging/WebPostingOutput.h"
#include "logging/WindLogOutput.h"
#include "mqtt/MqttOutput.h"
#include "output/StationOutput.h"
#include "platform/Platform.h"
#include "station/SensorFactory.h"
#include "uploads/UploadsOutput.h"
#include "web/WebOutput.h"

namespace {

// The recorder closes seconds and minutes by the same clock that stamps the readings.
qint64 NowMs() {
    return platform::clock().Now().toMSecsSinceEpoch();
}

} // namespace

void WindStation::AddOutputs() {
    // One line per output, in the order each hears of a reading. Web posting's live-display
    // count is the last step of a reading.
    AddOutput(std::make_unique<WindLogOutput>(*this, &SensorFactory::MakeLogSpeedSensor));
    AddOutput(std::make_unique<HistoryOutput>(*this, NowMs));
    AddOutput(std::make_unique<MqttOutput>(*this));
    AddOutput(std::make_unique<WebOutput>(*this));
    AddOutput(std::make_unique<UploadsOutput>(*this));
    AddOutput(std::make_unique<AlertsOutput>(*this));
    AddOutput(std::make_unique<GoNoGoOutput>(*this));
    AddOutput(std::make_unique<WebPostingOutput>(*this));
    WireLogging();
}

void WindStation::AddOutput(std::unique_ptr<StationOutput> output) {
    connect(output.get(), &StationOutput::messageForUser, this, &WindStation::outputMessage);
    connect(output.get(), &StationOutput::healthChanged, this, &WindStation::outputHealthChanged);
    pOutputs.push_back(std::move(output));
}

void WindStation::ApplyOutputSettings() {
    // The quality check's thresholds first: outputs that start now see judged readings.
    ApplyQualitySettings();
    pAviation.ApplySettings();
    for (const auto& output : pOutputs)
        output->ApplySettings();
}

void WindStation::StopOutputs() {
    // The seconds held back for their neighbour's verdict reach the outputs before they stop,
    // so the last second before a quit is recorded like any other.
    FlushQuality();
    // The reverse of their order: an output stops before those it may still hear from.
    for (auto output = pOutputs.rbegin(); output != pOutputs.rend(); ++output)
        (*output)->Stop();
}

StationReading WindStation::LastReading(bool* valid) const {
    if (valid)
        *valid = pHaveReading;
    return pLastReading;
}

QList<QPair<QString, quint64>> WindStation::RejectedLines() const {
    const qint32 bad = BadMessageCount();
    const quint64 fields = pWeatherData ? pWeatherData->GetWrongFieldCount() : 0;
    return {{QStringLiteral("checksum"), static_cast<quint64>(bad < 0 ? 0 : bad)},
            {QStringLiteral("fields"), fields}};
}

quint64 WindStation::RejectedLineCount() const {
    quint64 total = 0;
    for (const auto& [reason, count] : RejectedLines())
        total += count;
    return total;
}

WindFigures WindStation::Figures() const {
    if (!pFollowAddress.isEmpty())
        return FollowedFigures();
    return pStatistics.Figures(NowMs());
}

AviationReport WindStation::Aviation() const {
    return pAviation.Report(NowMs());
}

QList<OutputHealth> WindStation::OutputsHealth() const {
    QList<OutputHealth> list;
    for (const auto& output : pOutputs)
        list.append(output->Health());
    return list;
}

void WindStation::RequestReset(const QString& who) {
    ResetDisplays();
    emit resetRequested(who);
}

void WindStation::AnnounceAlertRules(const QList<AnnouncedRule>& rules) {
    if (rules == pAlertRules)
        return;
    pAlertRules = rules;
    for (const auto& output : pOutputs)
        output->AlertRulesChanged();
}

bool WindStation::AnnounceAlert(const AnnouncedAlert& alert, QString* words) {
    // Rule states are part of the list: the one this alert changes is set before the outputs
    // hear of it, so that a reconnecting output republishes the right state.
    for (AnnouncedRule& rule : pAlertRules)
        if (rule.id == alert.rule && !alert.rule.isEmpty())
            rule.on = alert.state == QLatin1String("raised");
    bool delivered = false;
    QString said = QStringLiteral("not sent: MQTT publishing is off");
    for (const auto& output : pOutputs) {
        QString outputWords;
        if (output->TakeAlert(alert, &outputWords)) {
            delivered = true;
            said = outputWords;
        } else if (!outputWords.isEmpty() && !delivered) {
            said = outputWords;
        }
    }
    if (words)
        *words = said;
    return delivered;
}

void WindStation::AnnounceWork(const WorkAnnouncement& work) {
    pWork = work;
    for (const auto& output : pOutputs)
        output->WorkChanged();
    emit workChanged();
}

bool WindStation::RequestJob(const JobRequest& request, QString* words) {
    QString refused;
    for (const auto& output : pOutputs) {
        QString said;
        if (output->TakeJobRequest(request, &said)) {
            if (words)
                *words = said;
            return true;
        }
        if (!said.isEmpty())
            refused = said;
    }
    if (refused.isEmpty())
        return StationView::RequestJob(request, words);
    if (words)
        *words = refused;
    return false;
}
