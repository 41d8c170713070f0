// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Something that wants to hear of every accepted instrument line.
// Its name is described (CONTRIBUTING.md lists it); do not rename.
class Observer {
public:
    virtual ~Observer() = default;

    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    virtual void update() = 0;
};
