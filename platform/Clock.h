// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QDateTime>

namespace platform {

// The wall clock. Tests install one they can set where time stamps are asserted.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const = 0;
    // The same instant in UTC. The system clock gives it without a time-zone lookup, which
    // costs microseconds per call: for stamps taken at every reading.
    virtual QDateTime NowUtc() const { return Now().toUTC(); }
};

} // namespace platform
