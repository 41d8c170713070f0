// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/SerialPorts.h"

#include <utility>

// A port list that says what the test sets, e.g. the device path of a PtyBoard.
// Install with platform::ScopedSerialPorts.
class FixedSerialPorts : public platform::SerialPorts {
public:
    explicit FixedSerialPorts(QStringList names = {}) : names(std::move(names)) {}
    QStringList Names() const override { return names; }
    QStringList names;
};
