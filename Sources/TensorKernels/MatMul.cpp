#include "TensorKernels/MatMul.h"

#include "TensorKernels/Gemm.h"
#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/VectorKernels.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t gemvRowLimit = 4;
constexpr std::size_t gemvRowsPerTask = 32;
constexpr std::size_t largestPanel = 128;
constexpr std::size_t smallestPanel = 32;
constexpr std::size_t largestInputChunk = 512;
constexpr std::size_t smallestInputChunk = 128;
constexpr std::size_t tasksPerThread = 3;

std::size_t divideUp(std::size_t a, std::size_t b) { return (a + b - 1) / b; }

void gemv(ThreadPool& pool, const float* x, std::size_t m, const WeightMatrix& w, const float* bias, float* y)
{
    pool.parallelFor(divideUp(w.rows, gemvRowsPerTask), [&](std::size_t task) {
        const std::size_t end = std::min(w.rows, (task + 1) * gemvRowsPerTask);
        for (std::size_t r = task * gemvRowsPerTask; r < end; ++r) {
            const std::uint8_t* row = w.row(r);
            for (std::size_t i = 0; i < m; ++i)
                y[i * w.rows + r] = VectorKernels::dot(w.type, row, x + i * w.cols, w.cols) + (bias ? bias[r] : 0.0f);
        }
    });
}

void gemm(ThreadPool& pool, const float* x, std::size_t m, const WeightMatrix& w, const float* bias, float* y)
{
    // Big tiles keep sgemm efficient and dequantise each panel rarely; they shrink until
    // every thread has a few tiles to balance the load.
    std::size_t panelRows = largestPanel;
    std::size_t inputRowsPerTask = largestInputChunk;
    const std::size_t wanted = tasksPerThread * static_cast<std::size_t>(pool.size());
    while (divideUp(w.rows, panelRows) * divideUp(m, inputRowsPerTask) < wanted) {
        if (inputRowsPerTask > smallestInputChunk && inputRowsPerTask >= panelRows * 2)
            inputRowsPerTask /= 2;
        else if (panelRows > smallestPanel)
            panelRows /= 2;
        else
            break;
    }
    const std::size_t panels = divideUp(w.rows, panelRows);
    const std::size_t chunks = divideUp(m, inputRowsPerTask);
    inputRowsPerTask = divideUp(m, chunks); // equal chunks, no short straggler
    pool.parallelFor(panels * chunks, [&](std::size_t task) {
        const std::size_t first = task / chunks * panelRows;
        const std::size_t rows = std::min(panelRows, w.rows - first);
        const std::size_t firstInput = task % chunks * inputRowsPerTask;
        const std::size_t inputs = std::min(inputRowsPerTask, m - firstInput);
        const float* panel = reinterpret_cast<const float*>(w.row(first));
        thread_local std::vector<float> buffer;
        if (w.type != WeightType::F32) {
            buffer.resize(rows * w.cols);
            for (std::size_t r = 0; r < rows; ++r)
                w.dequantizeRow(first + r, buffer.data() + r * w.cols);
            panel = buffer.data();
        }
        float* out = y + firstInput * w.rows + first;
        Gemm::multiply(true, static_cast<int>(inputs), static_cast<int>(rows), static_cast<int>(w.cols), 1.0f,
                       x + firstInput * w.cols, static_cast<int>(w.cols), panel, static_cast<int>(w.cols), 0.0f, out,
                       static_cast<int>(w.rows));
        if (bias) {
            for (std::size_t i = 0; i < inputs; ++i)
                for (std::size_t r = 0; r < rows; ++r)
                    out[i * w.rows + r] += bias[first + r];
        }
    });
}

}

void MatMul::multiply(ThreadPool& pool, const float* x, std::size_t m, const WeightMatrix& w, const float* bias, float* y)
{
    if (m < gemvRowLimit)
        gemv(pool, x, m, w, bias, y);
    else
        gemm(pool, x, m, w, bias, y);
}
