#include "sensors/WindSpeedSensor.h"
