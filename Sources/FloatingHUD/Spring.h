#pragma once

// A value that follows its target like a damped spring of unit mass, described as an
// oscillation period ("response", seconds) and a damping fraction below 1. It keeps its
// velocity when the target moves, so a new target mid-flight bends the motion smoothly.
class Spring {
public:
    Spring(double response, double dampingFraction);

    double value() const { return value_; }
    double target() const { return target_; }
    bool isSettled() const;

    void setTarget(double target);
    // Jumps to the value without motion.
    void reset(double value);
    // Moves the exact solution of the spring equation on by `seconds`.
    void advance(double seconds);

private:
    double omega_;
    double damping_;
    double value_ = 0;
    double velocity_ = 0;
    double target_ = 0;
};
