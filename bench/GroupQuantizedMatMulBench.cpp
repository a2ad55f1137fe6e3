// Speed of the 4-bit group-quantised product alone, on random weights of the shapes of
// Qwen3-1.7B's feed-forward block and, for one input, its output head (larger than the
// caches, so its rate is the streaming rate of generation): the AVX2 and the AVX-512
// kernels (where the machine has them) in turns, so both see the same load. Integer
// multiply-adds count two operations; GB/s counts the weights' codes, scales and biases.
// Usage: group_quantized_matmul_bench [inputs] [thread counts...]
#include "BenchSupport.h"

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/GroupQuantizedMatMul.h"
#include "TensorKernels/GroupQuantizedMatrix.h"
#include "TensorKernels/ThreadPool.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace TensorKernels;

namespace {

struct Shape {
    const char* name;
    std::size_t rows;
    std::size_t cols;
};

constexpr Shape shapes[] = {
    {"gate 6144x2048", 6144, 2048}, {"down 2048x6144", 2048, 6144}, {"head 151936x2048", 151936, 2048}};
constexpr std::size_t largestStreamedInputs = 4;

// Random codes; scales and biases of a plausible size, as bfloat16.
struct RandomWeights {
    std::vector<std::uint8_t> codes;
    std::vector<std::uint16_t> scales;
    std::vector<std::uint16_t> biases;
    GroupQuantizedMatrix view;

    RandomWeights(std::size_t rows, std::size_t cols) : codes(rows * cols / 2), scales(rows * cols / 64, 0x3c00)
    {
        std::mt19937 generator(1);
        for (auto& c : codes)
            c = static_cast<std::uint8_t>(generator());
        biases.assign(scales.size(), 0xbd00);
        view = {codes.data(),
                reinterpret_cast<const std::uint8_t*>(scales.data()),
                reinterpret_cast<const std::uint8_t*>(biases.data()),
                GroupQuantizedMatrix::ScaleType::BF16,
                rows,
                cols};
    }
};

void bench(std::size_t m, int threads)
{
    ThreadPool pool(threads);
    for (const Shape& shape : shapes) {
        if (shape.rows > 100000 && m > largestStreamedInputs)
            continue;
        const RandomWeights w(shape.rows, shape.cols);
        std::vector<float> x(m * shape.cols);
        std::mt19937 generator(2);
        std::normal_distribution<float> normal;
        for (auto& v : x)
            v = normal(generator);
        std::vector<float> y(m * shape.rows);
        const double operations = 2.0 * static_cast<double>(m * shape.rows * shape.cols);
        const auto time = [&](bool avx2) {
            CpuFeatures::holdTo(avx2 ? CpuFeatures::Kernels::avx2 : CpuFeatures::Kernels::avx512Vnni);
            const double t =
                BenchSupport::bestOf(1, [&] { GroupQuantizedMatMul::multiply(pool, x.data(), m, w.view, y.data()); });
            CpuFeatures::holdTo(CpuFeatures::Kernels::avx512Vnni);
            return t;
        };
        double avx2 = 1e30;
        double avx512 = 1e30;
        for (int run = 0; run < 5; ++run) {
            avx2 = std::min(avx2, time(true));
            if (CpuFeatures::hasAvx512Vnni())
                avx512 = std::min(avx512, time(false));
        }
        const double bytes = static_cast<double>(w.codes.size() + 2 * w.scales.size() + 2 * w.biases.size());
        std::printf("threads %2d  %zu inputs x %s:  AVX2 %7.2f ms %6.0f GOP/s %5.1f GB/s", threads, m, shape.name,
                    avx2 * 1e3, operations / avx2 / 1e9, bytes / avx2 / 1e9);
        if (CpuFeatures::hasAvx512Vnni())
            std::printf("   AVX-512 %7.2f ms %6.0f GOP/s %5.1f GB/s", avx512 * 1e3, operations / avx512 / 1e9,
                        bytes / avx512 / 1e9);
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::size_t m = argc > 1 ? static_cast<std::size_t>(std::atol(argv[1])) : 300;
    std::vector<int> threadCounts;
    for (int i = 2; i < argc; ++i)
        threadCounts.push_back(std::atoi(argv[i]));
    if (threadCounts.empty())
        threadCounts = {1, ThreadPool::hardwareThreads()};
    for (const int threads : threadCounts)
        bench(m, threads);
}
