/*
 * Multiplies float input rows by 4-bit weight matrices, choosing the route by the number of
 * inputs. Sixteen or more go to TiledProduct; fewer are quantised once into a buffer of the
 * calling thread, then cut into tasks that the pool runs against that shared buffer. With one to
 * three inputs a task streams its weight rows past one input at a time, and with four to fifteen
 * it takes each weight row through kernels of up to four inputs. Tasks write disjoint parts of the
 * outputs, so they need no locking.
 */
#include "TensorKernels/GroupQuantizedMatMul.h"

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/GroupQuantizedBlock.h"
#include "TensorKernels/GroupQuantizedMatMulAvx2.h"
#include "TensorKernels/GroupQuantizedMatMulAvx512.h"
#include "TensorKernels/QuantizedActivations.h"
#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/TiledProduct.h"

#include <algorithm>
#include <vector>

namespace TensorKernels {

namespace {

constexpr std::size_t groupSize = GroupQuantizedMatrix::groupSize;
constexpr std::size_t groupBytes = GroupQuantizedMatrix::groupBytes;
// Weight bytes a streaming task reads: enough to outweigh handing out the task.
constexpr std::size_t streamingBytesPerTask = 32 * 1024;
constexpr std::size_t largestRowBlock = 64;
constexpr std::size_t smallestRowBlock = 16;
constexpr std::size_t largestInputChunk = 64;
constexpr std::size_t tasksPerThread = 3;
constexpr int widestTile = 4; // inputs per kernel call
// From this many inputs on, TiledProduct lays out blocks of weight rows once for all of them.
constexpr std::size_t tiledInputs = 16;

// Rounds the quotient up, so 70 inputs in chunks of 64 give (70 + 63) / 64 = 2; b must not be
// zero.
std::size_t divideUp(std::size_t a, std::size_t b)
{
    return (a + b - 1) / b;
}

// Weight rows [firstRow, firstRow + rows) of one product times inputs [firstInput, firstInput + inputs).
struct Task {
    // Points into the caller's span of products, which has to outlive the tasks.
    const GroupQuantizedMatMul::Product* product;
    std::size_t firstRow;
    std::size_t rows;
    std::size_t firstInput;
    std::size_t inputs;
};

// The part of the result owed to the weight biases: a bias is constant over its group, so it
// multiplies the sum of the group's inputs and needs no weight codes.
float biasTerm(const float* biases, const float* sums, std::size_t groups)
{
    float sum = 0.0f;
    for (std::size_t g = 0; g < groups; ++g)
        sum += biases[g] * sums[g];
    return sum;
}

// A weight is scale * code + bias and an input is its own scale * code, so a group adds dot *
// (weight scale * input scale) plus bias * input sum. The integer dot stays exact; floats enter
// only when it is scaled.
template <int T> void blockPortable(const GroupQuantizedBlock& b)
{
    const std::size_t groups = b.w.groups();
    const std::uint8_t* codes = b.w.rowCodes(b.row);
    for (int t = 0; t < T; ++t) {
        const std::int8_t* q = b.a.codes(b.input + t);
        const float* d = b.a.scales(b.input + t);
        float sum = 0.0f;
        for (std::size_t g = 0; g < groups; ++g)
            sum += static_cast<float>(groupCodeDot(codes + g * groupBytes, q + g * groupSize)) * (b.scales[g] * d[g]);
        b.out[t * b.outStride] = sum + biasTerm(b.biases, b.a.sums(b.input + t), groups);
    }
}

// inputs must be 1 to 4, as it indexes the tables directly. The CPU check is made on every call,
// so a changed hold applies from the next kernel call on.
GroupQuantizedKernel kernelFor(int inputs)
{
#if TENSORKERNELS_X86
    if (CpuFeatures::hasAvx2())
        return Avx2::groupQuantizedKernel(inputs);
#endif
    static constexpr GroupQuantizedKernel portable[4] = {&blockPortable<1>, &blockPortable<2>, &blockPortable<3>,
                                                         &blockPortable<4>};
    return portable[inputs - 1];
}

// Weight rows [firstRow, firstRow + rowCount) times inputs [firstInput, firstInput + inputs);
// out is the result of the first input and row, outStride apart from one input to the next.
void multiplyBlock(const GroupQuantizedMatrix& w, const QuantizedActivations& a, std::size_t firstRow,
                   std::size_t rowCount, std::size_t firstInput, std::size_t inputCount, float* out,
                   std::size_t outStride)
{
    const std::size_t groups = w.groups();
    // Kept per thread so that later blocks reuse the memory; resize leaves old values in place,
    // and the loop below overwrites all of them.
    thread_local std::vector<float> scales;
    thread_local std::vector<float> biases;
    scales.resize(rowCount * groups);
    biases.resize(rowCount * groups);
    for (std::size_t r = 0; r < rowCount; ++r)
        w.rowScales(firstRow + r, scales.data() + r * groups, biases.data() + r * groups);

    // One weight row meets all inputs before the next row starts, so its codes are still in cache
    // for the later tiles. Ten inputs make tiles of 4, 4 and 2.
    for (std::size_t r = 0; r < rowCount; ++r)
        for (std::size_t i = 0; i < inputCount; i += widestTile) {
            const int inputs = static_cast<int>(std::min<std::size_t>(widestTile, inputCount - i));
            const GroupQuantizedBlock block{w,
                                            a,
                                            firstRow + r,
                                            firstInput + i,
                                            scales.data() + r * groups,
                                            biases.data() + r * groups,
                                            out + i * outStride + r,
                                            outStride};
            kernelFor(inputs)(block);
        }
}

// Weight rows [first, first + count) times input row `input` alone.
void streamRows(const GroupQuantizedMatrix& w, const QuantizedActivations& a, std::size_t input, std::size_t first,
                std::size_t count, float* out)
{
#if TENSORKERNELS_X86
    if (CpuFeatures::hasAvx512Vnni())
        return Avx512::groupQuantizedRows(w, a, input, first, count, out);
    if (CpuFeatures::hasAvx2())
        return Avx2::groupQuantizedRows(w, a, input, first, count, out);
#endif
    // With a single input the kernel writes only at t = 0, so the stride passed here has no
    // effect.
    multiplyBlock(w, a, first, count, input, 1, out, w.rows);
}

void runTask(const Task& task, const QuantizedActivations& a)
{
    const GroupQuantizedMatrix& w = *task.product->weights;
    // Outputs are row-major with one row per input and w.rows columns, so the task starts
    // firstInput rows down and firstRow columns in.
    float* out = task.product->out + task.firstInput * w.rows + task.firstRow;
    // Matches the choice in multiply: streaming tasks carry all m inputs, fewer than four, while
    // tiled tasks made from four to fifteen inputs carry at least four.
    if (task.inputs < widestTile) {
        for (std::size_t i = 0; i < task.inputs; ++i)
            streamRows(w, a, task.firstInput + i, task.firstRow, task.rows, out + i * w.rows);
        return;
    }
    multiplyBlock(w, a, task.firstRow, task.rows, task.firstInput, task.inputs, out, w.rows);
}

std::vector<Task> streamingTasks(std::span<const GroupQuantizedMatMul::Product> products, std::size_t m)
{
    std::vector<Task> tasks;
    for (const auto& p : products) {
        // Two weights share a byte, so a row of 2048 columns is 1024 bytes and a task gets 32
        // rows. The maximum keeps the loop advancing when a single row exceeds the target.
        const std::size_t rowsPerTask = std::max<std::size_t>(1, streamingBytesPerTask / (p.weights->cols / 2));
        for (std::size_t first = 0; first < p.weights->rows; first += rowsPerTask)
            tasks.push_back({&p, first, std::min(rowsPerTask, p.weights->rows - first), 0, m});
    }
    return tasks;
}

// Blocks of weight rows times chunks of inputs, as large as keeps every thread busy with a
// few tasks: a block's rows stay in the first-level cache while its inputs stream past.
std::vector<Task> tiledTasks(std::span<const GroupQuantizedMatMul::Product> products, std::size_t m, int threads)
{
    const std::size_t chunks = divideUp(m, largestInputChunk);
    // Spreads the inputs evenly: 100 would give two chunks of 50 rather than 64 and 36. Below 16
    // inputs there is one chunk holding all of them.
    const std::size_t chunk = divideUp(m, chunks);
    std::size_t totalRows = 0;
    for (const auto& p : products)
        totalRows += p.weights->rows;
    // Halves the block until there are about three tasks per thread, or it reaches 16 rows. With
    // 1024 rows, one chunk and 8 threads, 64 gives 16 tasks, short of 24, so 32 is taken and gives
    // 32 tasks.
    std::size_t rowBlock = largestRowBlock;
    while (rowBlock > smallestRowBlock
           && divideUp(totalRows, rowBlock) * chunks < tasksPerThread * static_cast<std::size_t>(threads))
        rowBlock /= 2;

    std::vector<Task> tasks;
    for (const auto& p : products)
        for (std::size_t first = 0; first < p.weights->rows; first += rowBlock)
            for (std::size_t c = 0; c * chunk < m; ++c)
                tasks.push_back({&p, first, std::min(rowBlock, p.weights->rows - first), c * chunk,
                                 std::min(chunk, m - c * chunk)});
    return tasks;
}

} // namespace

void GroupQuantizedMatMul::multiply(ThreadPool& pool, const float* x, std::size_t m, const GroupQuantizedMatrix& w,
                                    float* y)
{
    const Product product{&w, y};
    multiply(pool, x, m, std::span<const Product>(&product, 1));
}

void GroupQuantizedMatMul::multiply(ThreadPool& pool, const float* x, std::size_t m, std::span<const Product> products)
{
    // Has to come before products.front() below, which is undefined on an empty span.
    if (m == 0 || products.empty())
        return;
    if (m >= tiledInputs) {
        std::vector<TiledProduct::Product> tiled;
        for (const Product& p : products)
            tiled.push_back({.grouped = p.weights, .out = p.out});
        return TiledProduct::multiply(pool, x, m, tiled);
    }
    // The workers must see the caller's buffer, not their own thread's.
    thread_local QuantizedActivations buffer;
    QuantizedActivations& activations = buffer;
    // Finishes before any task is handed out, since the tasks read these codes, scales and sums.
    // The first product's cols stands for all of them.
    activations.quantize(pool, x, m, products.front().weights->cols);
    const std::vector<Task> tasks = m < widestTile ? streamingTasks(products, m) : tiledTasks(products, m, pool.size());
    pool.parallelFor(tasks.size(), [&](std::size_t i) { runTask(tasks[i], activations); });
}

void GroupQuantizedMatMul::rows(const GroupQuantizedMatrix& w, const QuantizedActivations& a, std::size_t first,
                                std::size_t count, float* out)
{
    // Takes the streaming path directly, without tasks or the pool, so a caller already inside a
    // pool job can use it.
    streamRows(w, a, 0, first, count, out);
}

} // namespace TensorKernels
