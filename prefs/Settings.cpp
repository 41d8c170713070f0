#include "prefs/Settings.h"

#include "prefs/PrefsModule.h"

namespace settings {

QString Key::Text() const {
    return PrefsModule::GetText(Name());
}

void Key::Set(const QVariant& value) const {
    PrefsModule::SetPrefsItem(Name(), value);
}

qint32 NumberKey::Int32() const {
    return PrefsModule::GetInt32(Name());
}

double NumberKey::Double() const {
    return PrefsModule::GetDouble(Name());
}

bool FlagKey::Boolean() const {
    return PrefsModule::GetBoolean(Name());
}

} // namespace settings
