// SPDX-License-Identifier: GPL-3.0-or-later
// What the station does with one accepted line, and the commands that reset or test the alarm.
#include "station/WindStation.h"

#include "instrument/WeatherData.h"
#include "output/StationOutput.h"
#include "platform/Platform.h"
#include "sensors/WindDirectionSensor.h"
#include "sensors/WindSpeedSensor.h"

#include <QTimer>

#include <algorithm>

void WindStation::update() {
    // The first accepted line ends the connecting state.
    pTimer2->stop();

    // Held for the whole update: a handler of a signal below may run an event loop (a message
    // box) in which another handler could replace them.
    const QPointer<WeatherData> receiver = pWeatherData;
    const std::shared_ptr<WindDirectionSensor> direction = pWindDirectionSensor;
    const std::shared_ptr<WindSpeedSensor> display = pDisplaySpeedSensor;
    if (!receiver || !direction || !display)
        return;

    direction->ProcessMeasurement(receiver->getMessage(direction->Index()));
    if (!receiver)
        return;
    const QString speedField = receiver->getMessage(display->Index());
    display->ProcessMeasurement(speedField);
    if (!receiver)
        return;

    ++pReadings;
    pLastLineTime = platform::clock().NowUtc();
    if (pState != Connection::Live)
        SetState(Connection::Live, QString());

    StationReading reading;
    reading.time = platform::clock().NowUtc();
    reading.speed = display->GetCurrentSpeed();
    reading.maxSpeed = display->GetMaxSpeed();
    reading.maxTime = display->GetMaxDT();
    reading.averageSpeed = display->GetAverageSpeed();
    reading.since = display->GetResetDT();
    reading.minSpeed = display->GetMinSpeed();
    reading.minTime = display->GetMinDT();
    reading.units = display->Units();
    reading.unitsPerMps = display->UnitsPerMps();
    reading.directionDegrees = direction->GetDirectionAsDegrees();
    reading.directionText = direction->GetDirectionAsText();
    reading.alarm = display->AlarmStatus();
    reading.speedField = speedField;
    // The quality check, then the live figures in m/s for every output whether or not the
    // history records: a refused reading stays out of them. The read-outs above show what the
    // board said.
    if (reading.unitsPerMps > 0)
        CheckQuality(reading);
    pLastReading = reading;
    pHaveReading = true;
    SetAlarmLatched(reading.alarm);

    // The front end shows it.
    emit readingTaken(reading);
    if (!receiver)
        return;

    // The alarm is latched in the sensor: the board hears "A" with every line until a reset.
    if (reading.alarm)
        receiver->WriteCommand(QStringLiteral("A"));

    // The seconds this reading closed, with their final verdicts, and the journal's words on
    // them; then each output in its order: the wind log's interval, the history, MQTT, the
    // web, uploads, alerts, and last the live-display count of web posting.
    HandOverQuality();
    for (const auto& output : pOutputs)
        output->TakeReading(reading);
}

void WindStation::ResetDisplays() {
    if (pDisplaySpeedSensor)
        pDisplaySpeedSensor->Reset();
    // The outputs hear of the reset before the alarm's change, so what they publish for the
    // alarm already shows the emptied statistics.
    for (const auto& output : pOutputs)
        output->StatisticsReset();
    SetAlarmLatched(false);
    if (pWeatherData)
        pWeatherData->WriteCommand(QStringLiteral("F"));
}

void WindStation::AlarmTest() {
    if (pWeatherData)
        pWeatherData->WriteCommand(QStringLiteral("A"));
}

void WindStation::SetAlarmLatched(bool latched) {
    if (latched == pAlarmLatched)
        return;
    pAlarmLatched = latched;
    if (pHaveReading)
        pLastReading.alarm = latched;
    emit alarmChanged(latched);
    for (const auto& output : pOutputs)
        output->AlarmChanged(latched);
}

QString WindStation::Units() const {
    return pDisplaySpeedSensor ? pDisplaySpeedSensor->Units() : QString();
}

double WindStation::UnitsPerMps() const {
    return pDisplaySpeedSensor ? pDisplaySpeedSensor->UnitsPerMps() : 1.0;
}

double WindStation::AlarmSpeed() const {
    // The sensor latches at the first speed that reaches its alarm value, so an empty, zero or
    // negative setting trips it at the first speed above 0: its speed is 0, not "no alarm".
    return pDisplaySpeedSensor ? std::max(0.0, pDisplaySpeedSensor->AlarmValue()) : 0.0;
}

QString WindStation::FirmwareVersion() const {
    return pWeatherData ? pWeatherData->GetFirmwareVersion() : QString();
}

QString WindStation::RawMessage() const {
    return pWeatherData ? pWeatherData->RawMessage() : QString();
}

qint32 WindStation::BadMessageCount() const {
    return pWeatherData ? pWeatherData->GetBadMessageCount() : 0;
}
