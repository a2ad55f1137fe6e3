/*
 * Acts as the shared policy while it lives; setting the same policy twice records two changes.
 */
#include "Platform/Testing/FakeActivationPolicy.h"

FakeActivationPolicy::FakeActivationPolicy()
{
    ActivationPolicy::setShared(this);
}

FakeActivationPolicy::~FakeActivationPolicy()
{
    ActivationPolicy::setShared(nullptr);
}

void FakeActivationPolicy::setPolicy(Policy policy)
{
    policy_ = policy;
    changes.push_back(policy);
}
