// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The exit codes of ventaro-service (those of sysexits.h where one fits). The systemd unit
// does not restart the service after a bad command line or bad preferences
// (RestartPreventExitStatus), which would only fail again.
namespace ExitCodes {
constexpr int Ok = 0;
constexpr int Usage = 64;       // a bad command line
constexpr int DataErr = 65;     // --verify-jobs: a job record does not check out
constexpr int NoInput = 66;     // --verify-jobs: the history file cannot be read
constexpr int Unavailable = 69; // --check: the port is missing or cannot be opened
constexpr int InUse = 75;       // another service holds the port or the log file
constexpr int Config = 78;      // the preferences file is missing, unreadable or names no port
} // namespace ExitCodes
