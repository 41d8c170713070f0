#include "platform/SerialPorts.h"

#include <QSerialPortInfo>

namespace platform {

QStringList SystemSerialPorts::Names() const {
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports)
        names << info.portName();
    const QString extra = qEnvironmentVariable("VENTARO_EXTRA_PORTS");
    for (const QString& path : extra.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        names << path;
    return names;
}

} // namespace platform
