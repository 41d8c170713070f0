// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

// How the window finds the page of a ventaro-service that holds its board: the service writes
// a small note in the runtime folder ($XDG_RUNTIME_DIR, else the temporary folder), named after
// the board's resolved device path, with its process id and the page's address (never the
// token), and removes it when it stops. A note whose process is gone is ignored.
namespace ServicePage {

// The note's path for a serial port (a device path, or a name under /dev).
QString NotePath(const QString& portName);
// Writes the note for `portName`; false when it cannot be written.
bool Write(const QString& portName, const QString& address);
void Remove(const QString& portName);
// The address of the page served by a live service holding `portName`; empty when none.
QString Find(const QString& portName);

} // namespace ServicePage
