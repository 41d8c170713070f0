#include "logging/WindLogText.h"
