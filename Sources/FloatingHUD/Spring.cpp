#include "FloatingHUD/Spring.h"

#include <cmath>
#include <numbers>

namespace {
constexpr double restDistance = 0.001;
constexpr double restSpeed = 0.01;
} // namespace

Spring::Spring(double response, double dampingFraction)
    : omega_(2 * std::numbers::pi / response), damping_(dampingFraction)
{
}

bool Spring::isSettled() const
{
    return value_ == target_ && velocity_ == 0;
}

void Spring::setTarget(double target)
{
    target_ = target;
}

void Spring::reset(double value)
{
    value_ = target_ = value;
    velocity_ = 0;
}

void Spring::advance(double seconds)
{
    if (isSettled())
        return;
    // Underdamped solution for the displacement x from the target:
    // x(t) = e^(-ζωt) (x0 cos ωd t + (v0 + ζω x0) / ωd sin ωd t), ωd = ω √(1 − ζ²).
    const double x0 = value_ - target_;
    const double decayRate = damping_ * omega_;
    const double dampedOmega = omega_ * std::sqrt(1 - damping_ * damping_);
    const double b = (velocity_ + decayRate * x0) / dampedOmega;
    const double decay = std::exp(-decayRate * seconds);
    const double cosine = std::cos(dampedOmega * seconds);
    const double sine = std::sin(dampedOmega * seconds);
    const double x = decay * (x0 * cosine + b * sine);
    velocity_ = decay * ((b * dampedOmega - decayRate * x0) * cosine - (x0 * dampedOmega + decayRate * b) * sine);
    value_ = target_ + x;
    if (std::abs(x) < restDistance && std::abs(velocity_) < restSpeed)
        reset(target_);
}
