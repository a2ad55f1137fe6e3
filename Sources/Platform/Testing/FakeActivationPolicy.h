#pragma once

#include "Platform/ActivationPolicy.h"

#include <vector>

// The activation policy as a value, with every change the program made.
class FakeActivationPolicy : public ActivationPolicy {
public:
    FakeActivationPolicy();
    ~FakeActivationPolicy() override;

    Policy policy() const override { return policy_; }
    void setPolicy(Policy policy) override;

    std::vector<Policy> changes;

private:
    Policy policy_ = Policy::regular;
};
