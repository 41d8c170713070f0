#include "sensors/WindDirectionSensor.h"
