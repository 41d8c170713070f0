// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/Settings.h"

#include "prefs/PrefsModule.h"

namespace settings {

using namespace PrefsModule::detail;

QString Key::Text() const {
    return GetText(Name());
}

bool Key::Stored() const {
    return HasPrefsItem(Name());
}

void Key::Set(const QVariant& value) const {
    SetPrefsItem(Name(), value);
}

qint32 NumberKey::Int32() const {
    return GetInt32(Name());
}

double NumberKey::Double() const {
    return GetDouble(Name());
}

bool FlagKey::Boolean() const {
    return GetBoolean(Name());
}

} // namespace settings
