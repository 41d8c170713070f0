// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/SerialPorts.h"

// The installed desktop facilities. Each accessor returns the facility in force: the one
// installed with the matching Set function, or a built-in default (standard folders, system
// serial ports, the system clock; dialogs and desktop hand-offs that only write a warning,
// until the executable installs the real ones). Set functions take no ownership; pass nullptr
// to go back to the default.
namespace platform {

Dialogs& dialogs();
Desktop& desktop();
Folders& folders();
SerialPorts& serialPorts();
const Clock& clock();

void SetDialogs(Dialogs* dialogs);
void SetDesktop(Desktop* desktop);
void SetFolders(Folders* folders);
void SetSerialPorts(SerialPorts* ports);
void SetClock(const Clock* clock);

// Installs a facility for the lifetime of this object, then restores the default.
template <class T, void (*Set)(T*)> class Scoped {
public:
    explicit Scoped(T* facility) { Set(facility); }
    ~Scoped() { Set(nullptr); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
};
using ScopedDialogs = Scoped<Dialogs, SetDialogs>;
using ScopedDesktop = Scoped<Desktop, SetDesktop>;
using ScopedFolders = Scoped<Folders, SetFolders>;
using ScopedSerialPorts = Scoped<SerialPorts, SetSerialPorts>;
using ScopedClock = Scoped<const Clock, SetClock>;

} // namespace platform
