#include "prefs/PrefsModule.h"
