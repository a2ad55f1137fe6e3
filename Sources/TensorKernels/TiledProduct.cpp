/*
 * Multiplies rows of float inputs by one or more weight matrices, cut into tasks of a block of
 * weight rows times a run of inputs. multiply first has the pool quantize the inputs into the
 * layouts the products need; in a second phase each task packs its weight rows into a panel, forms
 * the sums in a scratch buffer and hands them on to the product's output. Packing and multiplying
 * go through one table of kernels picked for the CPU, because a panel's layout has to match the
 * kernel that reads it. Panels and sums are scratch of each thread, while the quantized inputs
 * belong to the calling thread and are shared by the tasks.
 */
#include "TensorKernels/TiledProduct.h"

#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/PackedRows.h"
#include "TensorKernels/QuantBlocks.h"
#include "TensorKernels/Quantization.h"
#include "TensorKernels/QuantizedActivations.h"
#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/TiledProductAvx2.h"
#include "TensorKernels/TiledProductAvx512.h"
#include "TensorKernels/VectorKernels.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace TensorKernels {

namespace {

using Layout = QuantizedActivations::Layout;
using TiledProduct::Product;

// Limits for tasksFor: a block starts at 64 weight rows and is halved to 32 and at last 16, and
// inputs are split only while a run keeps at least about 48 of them.
constexpr std::size_t largestRowBlock = 64;
constexpr std::size_t smallestRowBlock = 16;
constexpr std::size_t smallestInputChunk = 48;
constexpr std::size_t tasksPerThread = 3;
constexpr std::size_t rowsPerQuantizeItem = 16;

std::size_t divideUp(std::size_t a, std::size_t b)
{
    // 65 rows in blocks of 64 make 2 blocks, and 0 rows make none. b must not be 0.
    return (a + b - 1) / b;
}

// ---- the portable kernels: a panel of one row per vector ----

void packQ8_0Portable(const WeightMatrix& w, std::size_t first, std::size_t count, PackedRows& out)
{
    out.shapeFor(1, count, w.cols);
    out.groupSize = QuantBlocks::weights;
    out.codes.resize(count * w.cols);
    out.scales.resize(count * out.groups());
    // The panel is reused from task to task and may still hold the offsets of a grouped product.
    // integerProductsPortable takes offsets that are not empty as the sign to add them, so they
    // have to go.
    out.offsets.clear();
    for (std::size_t r = 0; r < count; ++r)
        for (std::size_t b = 0; b < out.groups(); ++b) {
            const Quantization::BlockValues block =
                Quantization::decodeBlock(WeightType::Q8_0, w.row(first + r) + b * QuantBlocks::q8_0Bytes);
            std::memcpy(out.codes.data() + (r * out.groups() + b) * QuantBlocks::weights, block.values,
                        QuantBlocks::weights);
            out.scales[r * out.groups() + b] = block.d;
        }
}

void packGroupedPortable(const GroupQuantizedMatrix& w, std::size_t first, std::size_t count, PackedRows& out)
{
    // Each group's bytes hold its first half in the low four bits and its second half in the high
    // four. A first byte of 0xA3 puts 3 at place 0 of the group and 10 at place groupBytes, so the
    // codes end up in column order, one per byte.
    constexpr std::size_t size = GroupQuantizedMatrix::groupSize, bytes = GroupQuantizedMatrix::groupBytes;
    out.shapeFor(1, count, w.cols);
    out.groupSize = size;
    out.codes.resize(count * w.cols);
    out.scales.resize(count * w.groups());
    out.offsets.resize(count * w.groups());
    for (std::size_t r = 0; r < count; ++r) {
        const std::uint8_t* packed = w.rowCodes(first + r);
        std::uint8_t* codes = out.codes.data() + r * w.cols;
        for (std::size_t j = 0; j < w.cols / 2; ++j) {
            const std::size_t group = j / bytes, at = j % bytes;
            codes[group * size + at] = packed[j] & 0x0f;
            codes[group * size + bytes + at] = packed[j] >> 4;
        }
        w.rowScales(first + r, out.scales.data() + r * w.groups(), out.offsets.data() + r * w.groups());
    }
}

void packFloatPortable(const WeightMatrix& w, std::size_t first, std::size_t count, PackedRows& out)
{
    // Only the values are filled in. Codes and scales left over from an earlier integer product
    // stay in the panel, which does no harm because floatProductsPortable does not read them.
    out.shapeFor(1, count, w.cols);
    out.values.resize(count * w.cols);
    for (std::size_t r = 0; r < count; ++r)
        w.dequantizeRow(first + r, out.values.data() + r * w.cols);
}

void integerProductsPortable(const PackedRows& w, const QuantizedActivations& a, std::size_t firstInput,
                             std::size_t inputs, float* acc)
{
    // With a weight equal to scale * code + offset, a group's share of the sum is the integer dot
    // product times both scales, plus the offset times the sum of the group's inputs. That is why
    // the offset's term takes inputSums without an input scale.
    const std::size_t groups = w.groups(), size = w.groupSize;
    for (std::size_t i = 0; i < inputs; ++i) {
        const std::int8_t* q = a.codes(firstInput + i);
        const float* inputScales = a.scales(firstInput + i);
        const float* inputSums = a.sums(firstInput + i);
        for (std::size_t r = 0; r < w.rows; ++r) {
            // Q8_0 codes are signed bytes. The four-bit codes run from 0 to 15 and so read the
            // same as signed bytes, which lets one loop serve both forms.
            const auto* codes = reinterpret_cast<const std::int8_t*>(w.codes.data()) + r * w.cols;
            float sum = 0.0f;
            for (std::size_t g = 0; g < groups; ++g) {
                // A product of two signed bytes is at most 16384 in size, so 32 bits hold the sum
                // of more than 100000 of them, and rounding to float happens once per group.
                std::int32_t dot = 0;
                for (std::size_t j = g * size; j < (g + 1) * size; ++j)
                    dot += codes[j] * q[j];
                sum += static_cast<float>(dot) * (w.scales[r * groups + g] * inputScales[g]);
                if (!w.offsets.empty())
                    sum += w.offsets[r * groups + g] * inputSums[g];
            }
            acc[i * w.paddedRows() + r] = sum;
        }
    }
}

void packRowsPortable(const float* rows, std::size_t stride, std::size_t count, std::size_t cols, PackedRows& out)
{
    out.shapeFor(1, count, cols);
    out.values.resize(count * cols);
    for (std::size_t r = 0; r < count; ++r)
        std::copy_n(rows + r * stride, cols, out.values.data() + r * cols);
}

void packColumnsPortable(const float* matrix, std::size_t stride, std::size_t count, std::size_t cols, PackedRows& out)
{
    out.shapeFor(1, count, cols);
    out.values.resize(count * cols);
    // Transposes: column c of the matrix becomes row c of the panel, so the same kernel serves
    // rows and columns. With a stride of 3, value 2 of column 1 comes from matrix[7].
    for (std::size_t c = 0; c < count; ++c)
        for (std::size_t j = 0; j < cols; ++j)
            out.values[c * cols + j] = matrix[j * stride + c];
}

void floatProductsPortable(const PackedRows& w, std::size_t vectors, std::size_t cols, const float* x,
                           std::size_t xStride, std::size_t inputs, float* acc, std::size_t accStride)
{
    for (std::size_t i = 0; i < inputs; ++i)
        for (std::size_t r = 0; r < vectors; ++r) {
            // Rows lie w.cols apart even when only their first cols values are used, so cols may
            // be smaller than the panel's width but not larger. A vector holds one row here, so
            // vectors counts rows.
            const float* row = w.values.data() + r * w.cols;
            float sum = 0.0f;
            for (std::size_t k = 0; k < cols; ++k)
                sum += row[k] * x[i * xStride + k];
            acc[i * accStride + r] = sum;
        }
}

// ---- the families ----

struct Family {
    // The tables in family() fill these members by position. packQ8_0 and packFloat have the same
    // signature, as do packRows and packColumns, so swapping them would compile and pack the wrong
    // way.
    void (*packQ8_0)(const WeightMatrix&, std::size_t, std::size_t, PackedRows&);
    void (*packGrouped)(const GroupQuantizedMatrix&, std::size_t, std::size_t, PackedRows&);
    void (*integerProducts)(const PackedRows&, const QuantizedActivations&, std::size_t, std::size_t, float*);
    void (*packFloat)(const WeightMatrix&, std::size_t, std::size_t, PackedRows&);
    void (*packRows)(const float*, std::size_t, std::size_t, std::size_t, PackedRows&);
    void (*packColumns)(const float*, std::size_t, std::size_t, std::size_t, PackedRows&);
    void (*floatProducts)(const PackedRows&, std::size_t, std::size_t, const float*, std::size_t, std::size_t, float*,
                          std::size_t);
};

const Family& family()
{
    static constexpr Family portable{&packQ8_0Portable,     &packGroupedPortable, &integerProductsPortable,
                                     &packFloatPortable,    &packRowsPortable,    &packColumnsPortable,
                                     &floatProductsPortable};
#if TENSORKERNELS_X86
    static constexpr Family avx512{&Avx512::packQ8_0,     &Avx512::packGrouped, &Avx512::integerProducts,
                                   &Avx512::packFloat,    &Avx512::packRows,    &Avx512::packColumns,
                                   &Avx512::floatProducts};
    // This family has only integer kernels of its own and borrows the float ones from Avx2, so
    // Avx2's packing and its floatProducts must stay together here too.
    static constexpr Family avxVnni{&AvxVnni::packQ8_0,  &AvxVnni::packGrouped, &AvxVnni::integerProducts,
                                    &Avx2::packFloat,    &Avx2::packRows,       &Avx2::packColumns,
                                    &Avx2::floatProducts};
    static constexpr Family avx2{&Avx2::packQ8_0, &Avx2::packGrouped, &Avx2::integerProducts, &Avx2::packFloat,
                                 &Avx2::packRows, &Avx2::packColumns, &Avx2::floatProducts};
    switch (CpuFeatures::widest()) {
    case CpuFeatures::Kernels::avx512Vnni: return avx512;
    case CpuFeatures::Kernels::avxVnni: return avxVnni;
    case CpuFeatures::Kernels::avx2: return avx2;
    case CpuFeatures::Kernels::portable: break;
    }
#endif
    return portable;
}

// How the weights of a product meet the input.
enum class Form { q8_0, grouped, floats };

Form formOf(const Product& p)
{
    // A grouped matrix takes precedence; without one, weights must be set, as it is read
    // unchecked. Weights of a type other than Q8_0 are unpacked to floats and meet the unquantized
    // input.
    if (p.grouped)
        return Form::grouped;
    return p.weights->type == WeightType::Q8_0 ? Form::q8_0 : Form::floats;
}

// Weight rows [firstRow, firstRow + rows) of one product times inputs [firstInput, firstInput + inputs).
struct Task {
    // Points into the caller's span of products, which therefore has to outlive the tasks.
    const Product* product;
    std::size_t firstRow;
    std::size_t rows;
    std::size_t firstInput;
    std::size_t inputs;
};

// Blocks of weight rows as large as keeps every thread busy with a few tasks, then runs of
// inputs shorter, down to a length that still outweighs laying out the panel.
std::vector<Task> tasksFor(std::span<const Product> products, std::size_t m, int threads)
{
    // For one product of 256 rows, 200 inputs and 8 threads, 24 tasks are wanted. Blocks of 64
    // rows give 4 tasks and blocks of 32 give 8; splitting the inputs in 2 and then 3 gives 16 and
    // 24. The runs are then 67, 67 and 66 inputs long.
    const std::size_t wanted = tasksPerThread * static_cast<std::size_t>(threads);
    std::size_t rowBlock = largestRowBlock;
    std::size_t chunks = 1;
    const auto count = [&] {
        std::size_t blocks = 0;
        for (const Product& p : products)
            blocks += divideUp(p.rows(), rowBlock);
        return blocks * chunks;
    };
    // Fewer than 96 inputs are not split at all, so a single input gains tasks only through
    // smaller row blocks. The loop ends with fewer tasks than wanted once both limits are reached.
    while (count() < wanted) {
        if (rowBlock > 2 * smallestRowBlock)
            rowBlock /= 2;
        else if (m / (chunks + 1) >= smallestInputChunk)
            ++chunks;
        else if (rowBlock > smallestRowBlock)
            rowBlock /= 2;
        else
            break;
    }
    const std::size_t chunk = divideUp(m, chunks);
    std::vector<Task> tasks;
    for (const Product& p : products)
        for (std::size_t first = 0; first < p.rows(); first += rowBlock)
            for (std::size_t input = 0; input < m; input += chunk)
                tasks.push_back({&p, first, std::min(rowBlock, p.rows() - first), input, std::min(chunk, m - input)});
    return tasks;
}

// Hands each input's row of products in acc on as the product asks, the bias added, in one
// pass over the output (two for GELU, the second while the row is in the first-level cache).
void finish(const Task& t, const float* acc, std::size_t accStride)
{
    const Product& p = *t.product;
    const float* bias = p.bias ? p.bias + t.firstRow : nullptr;
    const bool accumulate = p.finish == TiledProduct::Finish::accumulate;
    for (std::size_t i = 0; i < t.inputs; ++i) {
        const float* sums = acc + i * accStride;
        // The output holds p.rows() values per input: with 256 rows, input 3 and first row 64
        // start at 832. Tasks of one product write separate ranges and need no lock, but two
        // products of one call must not share an output, since their tasks may run at the same
        // time.
        float* out = p.out + (t.firstInput + i) * p.rows() + t.firstRow;
        if (bias && accumulate)
            for (std::size_t r = 0; r < t.rows; ++r)
                out[r] += sums[r] + bias[r];
        else if (bias)
            for (std::size_t r = 0; r < t.rows; ++r)
                out[r] = sums[r] + bias[r];
        else if (accumulate)
            VectorKernels::add(out, sums, t.rows);
        else
            std::copy_n(sums, t.rows, out);
        // GELU has to come after the bias, and it covers just this task's rows, so no value passes
        // through it twice.
        if (p.finish == TiledProduct::Finish::gelu)
            VectorKernels::gelu(out, t.rows);
    }
}

void run(const Family& kernels, const Task& t, const float* x, const QuantizedActivations& q8_0,
         const QuantizedActivations& grouped)
{
    // Kept per thread, so that later tasks can reuse the memory. Each task packs the panel anew
    // before using it.
    thread_local PackedRows panel;
    thread_local AlignedVector<float> acc;
    const Product& p = *t.product;
    const Form form = formOf(p);
    if (form == Form::grouped)
        kernels.packGrouped(*p.grouped, t.firstRow, t.rows, panel);
    else if (form == Form::q8_0)
        kernels.packQ8_0(*p.weights, t.firstRow, t.rows, panel);
    else
        kernels.packFloat(*p.weights, t.firstRow, t.rows, panel);
    // The padded row count is known only once the panel is packed. It is the distance between the
    // sums of two inputs, and finish reads just the first t.rows of each.
    acc.resize(t.inputs * panel.paddedRows());
    if (form == Form::floats)
        kernels.floatProducts(panel, panel.vectors, panel.cols, x + t.firstInput * panel.cols, panel.cols, t.inputs,
                              acc.data(), panel.paddedRows());
    else
        kernels.integerProducts(panel, form == Form::q8_0 ? q8_0 : grouped, t.firstInput, t.inputs, acc.data());
    finish(t, acc.data(), panel.paddedRows());
}

} // namespace

// All products must have as many columns as the first, and x holds m rows of that width without
// gaps. prepare runs on the pool's threads, possibly several at once, for separate ranges of up to
// 16 inputs, and is not called when there are no inputs or no products.
void TiledProduct::multiply(ThreadPool& pool, const float* x, std::size_t m, std::span<const Product> products,
                            const PrepareRows& prepare)
{
    if (m == 0 || products.empty())
        return;
    const Family& kernels = family();
    const std::size_t cols = products.front().cols();
    // The workers must see the caller's buffers, not their own thread's.
    thread_local QuantizedActivations q8_0Buffer(Layout::q8_0), groupedBuffer(Layout::groupQuantized);
    // A lambda does not capture a thread_local variable: its name would mean the worker's own
    // buffer. These references are bound on the calling thread, and the lambdas below use them.
    QuantizedActivations& q8_0 = q8_0Buffer;
    QuantizedActivations& grouped = groupedBuffer;
    std::vector<QuantizedActivations*> layouts;
    for (const Product& p : products) {
        QuantizedActivations* needed = formOf(p) == Form::q8_0      ? &q8_0
                                       : formOf(p) == Form::grouped ? &grouped
                                                                    : nullptr;
        // A layout that several products share is sized and quantized once. The resize has to come
        // before the pool starts, because the threads then fill separate rows of the same buffer.
        if (needed && std::find(layouts.begin(), layouts.end(), needed) == layouts.end()) {
            needed->resize(m, cols);
            layouts.push_back(needed);
        }
    }
    const std::vector<Task> tasks = tasksFor(products, m, pool.size());
    const auto quantize = [&](std::size_t item) {
        const std::size_t first = item * rowsPerQuantizeItem;
        // The last item may be short: 40 inputs make items of 16, 16 and 8.
        const std::size_t count = std::min(rowsPerQuantizeItem, m - first);
        // Comes before the quantizing, so that values prepare writes into these rows of x are the
        // ones quantized.
        if (prepare)
            prepare(first, count);
        for (QuantizedActivations* layout : layouts)
            layout->quantizeRows(x, first, count);
    };
    std::vector<ThreadPool::Phase> phases;
    if (!layouts.empty() || prepare)
        phases.push_back({divideUp(m, rowsPerQuantizeItem), quantize, {}, {}});
    // A phase of its own, so that no product starts before all inputs are prepared and quantized.
    // If prepare throws, the products are still computed and written before pool.run passes the
    // exception on. Capturing by reference works because pool.run returns only after the last
    // task.
    phases.push_back({tasks.size(), [&](std::size_t i) { run(kernels, tasks[i], x, q8_0, grouped); }, {}, {}});
    pool.run(phases);
}

void TiledProduct::packRows(const float* rows, std::size_t stride, std::size_t count, std::size_t cols, PackedRows& out)
{
    // The panel gets the layout of this CPU's kernels, so it should be multiplied through
    // multiplyPanel rather than read as plain rows.
    family().packRows(rows, stride, count, cols, out);
}

void TiledProduct::packColumns(const float* matrix, std::size_t stride, std::size_t count, std::size_t cols,
                               PackedRows& out)
{
    family().packColumns(matrix, stride, count, cols, out);
}

void TiledProduct::multiplyPanel(const PackedRows& w, std::size_t rows, std::size_t cols, const float* x,
                                 std::size_t xStride, std::size_t inputs, float* out, std::size_t outStride)
{
    // Rounds up to whole vectors: 20 rows with 16 lanes take 2 vectors, or 32 sums per input, so
    // out and outStride need room for the padding as well. rows and cols may be smaller than what
    // was packed.
    family().floatProducts(w, (rows + w.lanes - 1) / w.lanes, cols, x, xStride, inputs, out, outStride);
}

} // namespace TensorKernels
