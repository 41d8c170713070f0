// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "sensors/WindSpeedSensor.h"

#include <QStringList>

// A speed sensor whose readings are speeds: the text of a reading is taken as the speed itself,
// so statistics and averages can be fed exact values (99.9, 100) instead of rotor periods that
// only approximate them. Also opens the protected state where a case needs to set it.
class SpeedProbe : public WindSpeedSensor {
public:
    explicit SpeedProbe(qint32 averageMethod = 0, qint32 alarmValue = 100)
        : WindSpeedSensor(QStringLiteral("Probe"), true, 0, 2.5, QStringLiteral("MPH"), alarmValue,
                          averageMethod) {}

    void Feed(const QList<double>& speeds) {
        for (double speed : speeds)
            ProcessMeasurement(QString::number(speed, 'g', 17));
    }

    using WindSpeedSensor::GetTruncatedMean;
    using WindSpeedSensor::pCurrentSpeed;
    using WindSpeedSensor::pMax;
    using WindSpeedSensor::pMeasurementCount;
    using WindSpeedSensor::pMin;
    using WindSpeedSensor::pSpeedSum;

protected:
    double ConvertToWindSpeed() const override { return pMSBP; }
};
