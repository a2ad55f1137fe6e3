/*
 * Splits work on row-major activations into tasks for the thread pool and runs a vector kernel on
 * each piece, while matrix products go to MatMul whole. Layer norm is cut between rows, because
 * its mean and variance need the full row; GELU and addition are cut at any element. Tasks write
 * disjoint ranges of the output, so they need no locking among themselves.
 */
#include "TensorKernels/TransformerOps.h"

#include "TensorKernels/MatMul.h"
#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/VectorKernels.h"

#include <algorithm>

namespace TensorKernels {

namespace {

constexpr std::size_t elementsPerTask = 1 << 14;

// Rounds the task count up and gives the last task the remainder: n = 40000 makes 3 tasks, the
// last with 40000 - 32768 = 7232 elements. An empty input makes none.
template <typename Step> void inChunks(ThreadPool& pool, std::size_t n, Step step)
{
    pool.parallelFor((n + elementsPerTask - 1) / elementsPerTask, [&](std::size_t task) {
        const std::size_t first = task * elementsPerTask;
        step(first, std::min(elementsPerTask, n - first));
    });
}

} // namespace

std::vector<float> TransformerOps::layerNorm(ThreadPool& pool, const std::vector<float>& x, std::size_t rows,
                                             const LayerNormWeights& norm, float epsilon)
{
    std::vector<float> out(rows * norm.gamma.size());
    layerNorm(pool, x.data(), rows, norm, epsilon, out.data());
    return out;
}

void TransformerOps::layerNorm(ThreadPool& pool, const float* x, std::size_t rows, const LayerNormWeights& norm,
                               float epsilon, float* out)
{
    const std::size_t width = norm.gamma.size();
    // Width 768 gives 21 rows per task. A row wider than elementsPerTask would divide to 0, hence
    // the minimum of 1. The width itself must not be zero.
    const std::size_t rowsPerTask = std::max<std::size_t>(1, elementsPerTask / width);
    pool.parallelFor((rows + rowsPerTask - 1) / rowsPerTask, [&](std::size_t task) {
        const std::size_t end = std::min(rows, (task + 1) * rowsPerTask);
        for (std::size_t r = task * rowsPerTask; r < end; ++r)
            VectorKernels::layerNorm(x + r * width, width, norm.gamma.data(), norm.beta.data(), epsilon,
                                     out + r * width);
    });
}

std::vector<float> TransformerOps::linear(ThreadPool& pool, const float* x, std::size_t rows,
                                          const LinearWeights& layer)
{
    std::vector<float> y(rows * layer.weight.rows);
    MatMul::multiply(pool, x, rows, layer.weight, layer.biasData(), y.data());
    return y;
}

std::vector<std::vector<float>> TransformerOps::linears(ThreadPool& pool, const float* x, std::size_t rows,
                                                        std::initializer_list<const LinearWeights*> layers)
{
    std::vector<std::vector<float>> outputs;
    std::vector<MatMul::Product> products;
    outputs.reserve(layers.size());
    for (const LinearWeights* layer : layers) {
        outputs.emplace_back(rows * layer->weight.rows);
        // The product keeps a raw pointer into this output, so the buffer must keep its size until
        // multiply has run.
        products.push_back({&layer->weight, layer->biasData(), outputs.back().data()});
    }
    MatMul::multiply(pool, x, rows, products);
    return outputs;
}

void TransformerOps::gelu(ThreadPool& pool, std::vector<float>& x)
{
    inChunks(pool, x.size(), [&](std::size_t first, std::size_t n) { VectorKernels::gelu(x.data() + first, n); });
}

void TransformerOps::add(ThreadPool& pool, std::vector<float>& x, const std::vector<float>& y)
{
    // The length comes from x alone, so y must hold at least as many elements.
    inChunks(pool, x.size(),
             [&](std::size_t first, std::size_t n) { VectorKernels::add(x.data() + first, y.data() + first, n); });
}

} // namespace TensorKernels
