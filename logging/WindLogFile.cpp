#include "logging/WindLogFile.h"
