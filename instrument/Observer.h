// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Something that wants to hear of every accepted instrument line.
class Observer { // Described name.
public:
    virtual ~Observer() = default;
    virtual void update() = 0; // Described name.
};
