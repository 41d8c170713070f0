// The station's outputs: each hears of every reading and event, in the order it was added.
#include "station/WindStation.h"

#include "instrument/WeatherData.h"
#include "output/StationOutput.h"

void WindStation::AddOutputs() {
    // One line per output, in the order each hears of a reading.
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
    const quint64 fields = myWeatherData ? myWeatherData->GetWrongFieldCount() : 0;
    return {{QStringLiteral("checksum"), static_cast<quint64>(bad < 0 ? 0 : bad)},
            {QStringLiteral("fields"), fields}};
}

quint64 WindStation::RejectedLineCount() const {
    quint64 total = 0;
    for (const auto& [reason, count] : RejectedLines())
        total += count;
    return total;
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
