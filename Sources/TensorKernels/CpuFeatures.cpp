#include "TensorKernels/CpuFeatures.h"

#include <atomic>

namespace TensorKernels {

namespace {

std::atomic<bool> portableForced{false};

bool detect()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c");
}

} // namespace

bool CpuFeatures::hasAvx2()
{
    static const bool available = detect();
    return available && !portableForced.load(std::memory_order_relaxed);
}

void CpuFeatures::forcePortable(bool portable)
{
    portableForced.store(portable);
}

} // namespace TensorKernels
