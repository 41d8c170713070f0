#pragma once

// Something that wants to hear of every accepted instrument line.
class Observer {
public:
    virtual ~Observer() = default;
    virtual void update() = 0;
};
