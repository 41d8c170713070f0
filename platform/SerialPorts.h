#pragma once
#include <QStringList>

namespace platform {

// The machine's serial ports, in one stable order: entry i names port i.
class SerialPorts {
public:
    virtual ~SerialPorts() = default;
    virtual QStringList Names() const = 0;
};

// The system's ports (QSerialPortInfo), then every device path listed in the environment
// variable VENTARO_EXTRA_PORTS (colon-separated), so a simulated board on a pseudo-terminal
// can be listed and chosen like a real one.
class SystemSerialPorts : public SerialPorts {
public:
    QStringList Names() const override;
};

} // namespace platform
