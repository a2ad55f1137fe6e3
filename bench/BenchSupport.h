#pragma once

#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/VectorKernels.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

// Timing helpers shared by the benchmarks.
namespace BenchSupport {

inline double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The shortest of several runs: the machine may be shared.
template <typename Work> double bestOf(int runs, Work work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, seconds(start));
    }
    return best;
}

// Read bandwidth over a buffer far larger than the caches, in GB/s.
inline double bandwidthGBs(TensorKernels::ThreadPool& pool)
{
    const std::size_t n = std::size_t(1) << 28; // 1 GiB of floats
    static std::vector<float> buffer(n, 1.0f);
    const std::size_t parts = static_cast<std::size_t>(pool.size()) * 16;
    std::vector<float> sums(parts);
    const double time = bestOf(5, [&] {
        pool.parallelFor(parts, [&](std::size_t p) {
            const float* chunk = buffer.data() + p * (n / parts);
            sums[p] = TensorKernels::VectorKernels::dot(TensorKernels::WeightType::F32,
                                                        reinterpret_cast<const std::uint8_t*>(chunk), chunk, n / parts);
        });
    });
    return static_cast<double>(n) * 4.0 / time / 1e9;
}

} // namespace BenchSupport
