// The station's outputs: each hears of every reading and event, in the order it was added.
#include "station/WindStation.h"

#include "alerts/AlertsOutput.h"
#include "instrument/WeatherData.h"
#include "output/StationOutput.h"
#include "uploads/UploadsOutput.h"
#include "web/WebOutput.h"

void WindStation::AddOutputs() {
    // One line per output, in the order each hears of a reading.
    AddOutput(std::make_unique<WebOutput>(*this));
    AddOutput(std::make_unique<UploadsOutput>(*this));
    AddOutput(std::make_unique<AlertsOutput>(*this));
}

void WindStation::AddOutput(std::unique_ptr<StationOutput> output) {
    connect(output.get(), &StationOutput::messageForUser, this, &WindStation::outputMessage);
    pOutputs.push_back(std::move(output));
}

void WindStation::ApplyOutputSettings() {
    for (const auto& output : pOutputs)
        output->ApplySettings();
}

void WindStation::StopOutputs() {
    for (const auto& output : pOutputs)
        output->Stop();
}

StationReading WindStation::LastReading(bool* valid) const {
    if (valid)
        *valid = pHaveReading;
    return pLastReading;
}

QList<QPair<QString, quint64>> WindStation::RejectedLines() const {
    const qint32 bad = BadMessageCount();
    return {{QStringLiteral("checksum"), static_cast<quint64>(bad < 0 ? 0 : bad)}};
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
