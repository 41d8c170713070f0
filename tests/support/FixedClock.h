// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/Clock.h"

// A clock that says what the test sets.
class FixedClock : public platform::Clock {
public:
    explicit FixedClock(const QDateTime& now = QDateTime(QDate(2008, 6, 1), QTime(14, 5, 0)))
        : now(now) {}
    QDateTime Now() const override { return now; }
    QDateTime now;
};
