#pragma once
#include <QString>

// The catalogue of settings: every key with its default, installed in one order.
namespace SettingsCatalogue {

// Registers every default with PrefsModule::SetPrefsItem, in catalogue order. The log file
// default is "WindData.csv" in `documentsFolder`.
void InstallDefaults(const QString& documentsFolder);

} // namespace SettingsCatalogue
