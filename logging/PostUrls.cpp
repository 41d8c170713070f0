#include "logging/PostUrls.h"
