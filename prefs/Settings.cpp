// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/Settings.h"

#include "prefs/PrefsModule.h"
#include "prefs/SettingsCatalogue.h"

namespace settings {

using namespace PrefsModule::detail;

namespace {

// The stored value; for a key the store does not hold, its unwritten default where it has one
// (a new key of an older file), else the store's missing-item path.
QVariant Value(const QString& name) {
    if (!HasPrefsItem(name))
        if (const std::optional<QVariant> fallback = SettingsCatalogue::UnwrittenDefault(name))
            return *fallback;
    return GetPrefsItem(name);
}

} // namespace

QString Key::Text() const {
    return PrefsModule::ToText(Value(Name()));
}

bool Key::Stored() const {
    return HasPrefsItem(Name());
}

void Key::Set(const QVariant& value) const {
    SetPrefsItem(Name(), value);
}

qint32 NumberKey::Int32() const {
    return PrefsModule::ToInt32(Value(Name()));
}

double NumberKey::Double() const {
    return PrefsModule::ToDouble(Value(Name()));
}

bool FlagKey::Boolean() const {
    return PrefsModule::ToBoolean(Value(Name()));
}

} // namespace settings
