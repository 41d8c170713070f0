#pragma once
#include <QDateTime>

namespace platform {

// The wall clock. Tests install one they can set where time stamps are asserted.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const = 0;
};

} // namespace platform
