// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SerialPorts.h"

#include <QSerialPortInfo>

namespace platform {

namespace {

// The ports present now, in the system's order.
QStringList PresentPorts() {
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        names << info.portName();
    const QString extra = qEnvironmentVariable("VENTARO_EXTRA_PORTS");
    for (const QString& path : extra.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        names << path;
    return names;
}

} // namespace

QStringList SystemSerialPorts::Names() const {
    const QStringList present = PresentPorts();
    if (!pEnumerated) {
        // The first list is kept as the system gives it, so start-up sees exactly that.
        pEnumerated = true;
        pSeen = present;
        return pSeen;
    }
    for (const QString& name : present) {
        if (!pSeen.contains(name))
            pSeen << name;
    }
    return pSeen;
}

bool SystemSerialPorts::Present(const QString& name) const {
    return PresentPorts().contains(name, Qt::CaseInsensitive);
}

} // namespace platform
