/*
 * Gives the answer fixed at construction and counts atomically, so several threads may ask at
 * once.
 */
#include "Platform/Testing/FakeComputeRuntime.h"

FakeComputeRuntime::FakeComputeRuntime(bool hasModelKernels) : answer_(hasModelKernels)
{
    ComputeRuntime::setShared(this);
}

FakeComputeRuntime::~FakeComputeRuntime()
{
    ComputeRuntime::setShared(nullptr);
}

bool FakeComputeRuntime::hasModelKernels()
{
    ++questions_;
    return answer_;
}
