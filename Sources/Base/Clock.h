#pragma once

#include <QDateTime>

// Time as the program reads it: monotonic seconds for durations, the wall clock for dates.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    virtual QDateTime currentDate() const = 0;
};
