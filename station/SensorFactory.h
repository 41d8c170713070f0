// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <memory>

class WindDirectionSensor;
class WindSpeedSensor;

// The station's three sensors, each built from the stored settings in one place.
namespace SensorFactory {

std::shared_ptr<WindDirectionSensor> MakeDirectionSensor();
// The read-out's sensor: its average is the plain running mean.
std::shared_ptr<WindSpeedSensor> MakeDisplaySpeedSensor();
// The wind log's sensor: averages by the chosen method over one log interval.
std::shared_ptr<WindSpeedSensor> MakeLogSpeedSensor();

} // namespace SensorFactory
