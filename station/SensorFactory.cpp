// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/SensorFactory.h"

#include "prefs/Settings.h"
#include "sensors/WindDirectionSensor.h"
#include "sensors/WindSpeedSensor.h"

namespace SensorFactory {

std::shared_ptr<WindDirectionSensor> MakeDirectionSensor() {
    return std::make_shared<WindDirectionSensor>(
        QStringLiteral("WindDir"), 1, settings::DirAdjustVal.Int32(),
        settings::DirSmoothVal.Int32(), settings::MaxVoltCal.Int32(), settings::MinVoltCal.Int32(),
        settings::DirInvert.Boolean());
}

std::shared_ptr<WindSpeedSensor> MakeDisplaySpeedSensor() {
    return std::make_shared<WindSpeedSensor>(QStringLiteral("WindSpeedDisplay"), true, 0,
                                             settings::RotorVal.Double(), settings::Units.Text(),
                                             settings::AlarmSpeed.Int32(), 0);
}

std::shared_ptr<WindSpeedSensor> MakeLogSpeedSensor() {
    return std::make_shared<WindSpeedSensor>(
        QStringLiteral("WindSpeedLog"), true, 0, settings::RotorVal.Double(),
        settings::Units.Text(), settings::AlarmSpeed.Int32(), settings::AveMethod.Int32());
}

} // namespace SensorFactory
