#pragma once

class Observer;

// Something that tells its registered observers when a reading has arrived.
class Observable {
public:
    virtual ~Observable() = default;
    virtual void addObserver(Observer* observer) = 0;
    virtual void removeObserver(Observer* observer) = 0;

protected:
    virtual void notifyObservers() = 0;
};
