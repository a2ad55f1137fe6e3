#pragma once

#include "Platform/ComputeRuntime.h"

#include <atomic>

// A processor whose answer the test sets, counting how often it is asked. Installs itself
// as the shared instance for its lifetime.
class FakeComputeRuntime final : public ComputeRuntime {
public:
    explicit FakeComputeRuntime(bool hasModelKernels = true);
    ~FakeComputeRuntime() override;

    bool hasModelKernels() override;

    int questions() const { return questions_; }

private:
    bool answer_;
    std::atomic<int> questions_{0};
};
