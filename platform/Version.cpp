// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Version.h"

namespace platform::version {
QString ShortVersion() {
    return QStringLiteral("%1.%2.%3").arg(Major).arg(Minor).arg(Patch);
}
} // namespace platform::version
