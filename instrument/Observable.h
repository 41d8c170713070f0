// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class Observer;

// Something that tells its registered observers when a reading has arrived.
class Observable { // Described name.
public:
    virtual ~Observable() = default;
    virtual void addObserver(Observer* observer) = 0;    // Described name.
    virtual void removeObserver(Observer* observer) = 0; // Described name.

protected:
    virtual void notifyObservers() = 0; // Described name.
};
