// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

class QTextStream;

// ventaro-service --setup: asks in the terminal for the board's port (from the ports present,
// with their descriptions), the wind speed unit, the wind log file and, if wanted, the MQTT
// broker, and writes a complete preferences file (every key, readable by its owner only).
// The answers in brackets are the file's current values (or the defaults); Enter keeps them.
namespace ServiceSetup {

// Runs the questions on `in`/`out` and writes `path` (empty: the window's file). Returns an
// exit code of ExitCodes: Ok when written; Usage when the input ended before every answer was
// given (nothing is written); Config when the file cannot be read or written.
int Run(const QString& path, QTextStream& in, QTextStream& out);

} // namespace ServiceSetup
