#include "prefs/SettingsCatalogue.h"
