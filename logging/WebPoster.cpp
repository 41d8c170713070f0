#include "logging/WebPoster.h"
