// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QStringList>

namespace platform {

// The machine's serial ports, in one stable order: entry i names port i.
class SerialPorts {
public:
    virtual ~SerialPorts() = default;
    virtual QStringList Names() const = 0;
    // Whether a port of this name (compared ignoring case) is there now.
    virtual bool Present(const QString& name) const {
        return Names().contains(name, Qt::CaseInsensitive);
    }
};

// The system's ports (QSerialPortInfo), then every device path listed in the environment
// variable VENTARO_EXTRA_PORTS (colon-separated), so a simulated board on a pseudo-terminal
// can be listed and chosen like a real one.
//
// The program chooses a port by its index in this list and opens it by that index again later
// in the run (after every save of the preferences), so an index must keep naming the same port
// for the whole run: the first enumeration fixes the order, a port that goes away keeps its
// place (opening it fails until it is back), and a port plugged in later is added at the end.
// Without that, unplugging one adapter or plugging in another would shift the indexes and the
// program would open some other device.
class SystemSerialPorts : public SerialPorts {
public:
    QStringList Names() const override;
    // Asks the system afresh: a port that went away is still in Names() but not present.
    bool Present(const QString& name) const override;

private:
    // Every port seen in this run, in the order of first sighting. User-interface thread only.
    mutable QStringList pSeen;
    mutable bool pEnumerated = false;
};

} // namespace platform
