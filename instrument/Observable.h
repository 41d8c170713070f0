// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class Observer;

// Something that tells its registered observers when a reading has arrived.
// Its name is described (CONTRIBUTING.md lists it); do not rename.
class Observable {
public:
    virtual ~Observable() = default;

    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    virtual void addObserver(Observer* observer) = 0;
    virtual void removeObserver(Observer* observer) = 0;

protected:
    // --- Described names: spelled as documented (CONTRIBUTING.md lists them); do not rename.
    virtual void notifyObservers() = 0;
};
