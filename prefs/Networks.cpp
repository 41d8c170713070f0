// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/Networks.h"

namespace settings {

const NetworkRow& NetworkOf(Network id) {
    for (const NetworkRow& row : Networks)
        if (row.id == id)
            return row;
    return Networks.front(); // unreachable: every id has its row (checked by the tests)
}

const NetworkRow* FindNetwork(const QString& key) {
    for (const NetworkRow& row : Networks)
        if (key == QLatin1String(row.key))
            return &row;
    return nullptr;
}

} // namespace settings
