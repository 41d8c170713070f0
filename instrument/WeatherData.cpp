#include "instrument/WeatherData.h"
