#include "TensorKernels/MatMul.h"

#include "TensorKernels/Gemm.h"
#include "TensorKernels/QuantizedRow.h"
#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/VectorKernels.h"

#include <algorithm>
#include <vector>

namespace TensorKernels {

namespace {

// Below this many input rows (a decoder's start sequence of four tokens among them), the
// weights stream once through the row products; dequantising them for sgemm costs more.
constexpr std::size_t gemvRowLimit = 8;
constexpr std::size_t gemvRowsPerTask = 32;
constexpr std::size_t largestPanel = 128;
constexpr std::size_t smallestPanel = 32;
constexpr std::size_t largestInputChunk = 512;
constexpr std::size_t smallestInputChunk = 128;
constexpr std::size_t tasksPerThread = 3;

std::size_t divideUp(std::size_t a, std::size_t b)
{
    return (a + b - 1) / b;
}

// A block of weight rows of one product times a block of input rows.
struct Tile {
    const MatMul::Product* product;
    std::size_t firstRow;
    std::size_t rows;
    std::size_t firstInput;
    std::size_t inputs;
};

// Quantised weights meet the input rows quantised to 8 bits, for the integer products.
void runGemv(const Tile& t, const float* x, const std::vector<QuantizedRow>& quantized)
{
    const WeightMatrix& w = *t.product->weights;
    const bool integer = WeightTypeInfo::isQuantized(w.type);
    for (std::size_t r = t.firstRow; r < t.firstRow + t.rows; ++r) {
        const std::uint8_t* row = w.row(r);
        const float bias = t.product->bias ? t.product->bias[r] : 0.0f;
        for (std::size_t i = t.firstInput; i < t.firstInput + t.inputs; ++i) {
            const float dot = integer ? VectorKernels::dot(w.type, row, quantized[i])
                                      : VectorKernels::dot(w.type, row, x + i * w.cols, w.cols);
            t.product->out[i * w.rows + r] = dot + bias;
        }
    }
}

// The input rows quantised once for all products with quantised weights (they share the
// input, so they share its width); empty when there are none.
const std::vector<QuantizedRow>& quantizedInputs(const float* x, std::size_t m,
                                                 std::span<const MatMul::Product> products)
{
    thread_local std::vector<QuantizedRow> rows;
    rows.clear();
    for (const auto& p : products)
        if (WeightTypeInfo::isQuantized(p.weights->type)) {
            rows.resize(m);
            for (std::size_t i = 0; i < m; ++i)
                rows[i].quantize(x + i * p.weights->cols, p.weights->cols);
            break;
        }
    return rows;
}

void runGemm(const Tile& t, const float* x)
{
    const WeightMatrix& w = *t.product->weights;
    const float* panel = reinterpret_cast<const float*>(w.row(t.firstRow));
    thread_local std::vector<float> buffer;
    if (w.type != WeightType::F32) {
        buffer.resize(t.rows * w.cols);
        for (std::size_t r = 0; r < t.rows; ++r)
            w.dequantizeRow(t.firstRow + r, buffer.data() + r * w.cols);
        panel = buffer.data();
    }
    float* out = t.product->out + t.firstInput * w.rows + t.firstRow;
    Gemm::multiply(true, static_cast<int>(t.inputs), static_cast<int>(t.rows), static_cast<int>(w.cols), 1.0f,
                   x + t.firstInput * w.cols, static_cast<int>(w.cols), panel, static_cast<int>(w.cols), 0.0f, out,
                   static_cast<int>(w.rows));
    if (t.product->bias) {
        for (std::size_t i = 0; i < t.inputs; ++i)
            for (std::size_t r = 0; r < t.rows; ++r)
                out[i * w.rows + r] += t.product->bias[t.firstRow + r];
    }
}

std::size_t totalRows(std::span<const MatMul::Product> products)
{
    std::size_t rows = 0;
    for (const auto& p : products)
        rows += p.weights->rows;
    return rows;
}

std::vector<Tile> tiles(std::span<const MatMul::Product> products, std::size_t panelRows, std::size_t m,
                        std::size_t inputChunk)
{
    const std::size_t chunks = divideUp(m, inputChunk);
    inputChunk = divideUp(m, chunks); // equal chunks, no short straggler
    std::vector<Tile> list;
    for (const auto& p : products)
        for (std::size_t first = 0; first < p.weights->rows; first += panelRows)
            for (std::size_t c = 0; c < chunks; ++c) {
                const std::size_t firstInput = c * inputChunk;
                list.push_back({&p, first, std::min(panelRows, p.weights->rows - first), firstInput,
                                std::min(inputChunk, m - firstInput)});
            }
    return list;
}

// Big tiles keep sgemm efficient and dequantise each panel rarely; they shrink until every
// thread has a few tiles to balance the load.
std::vector<Tile> gemmTiles(std::span<const MatMul::Product> products, std::size_t m, int threads)
{
    std::size_t panelRows = largestPanel;
    std::size_t inputChunk = largestInputChunk;
    const std::size_t wanted = tasksPerThread * static_cast<std::size_t>(threads);
    const std::size_t rows = totalRows(products);
    while (divideUp(rows, panelRows) * divideUp(m, inputChunk) < wanted) {
        if (inputChunk > smallestInputChunk && inputChunk >= panelRows * 2)
            inputChunk /= 2;
        else if (panelRows > smallestPanel)
            panelRows /= 2;
        else
            break;
    }
    return tiles(products, panelRows, m, inputChunk);
}

} // namespace

void MatMul::rows(const WeightMatrix& w, const float* x, const QuantizedRow& xq, std::size_t first, std::size_t count,
                  float* out)
{
    if (WeightTypeInfo::isQuantized(w.type))
        return VectorKernels::dot(w.type, w.row(first), w.rowBytes(), count, xq, out);
    for (std::size_t k = 0; k < count; ++k)
        out[k] = VectorKernels::dot(w.type, w.row(first + k), x, w.cols);
}

void MatMul::multiply(ThreadPool& pool, const float* x, std::size_t m, const WeightMatrix& w, const float* bias,
                      float* y)
{
    const Product product{&w, bias, y};
    multiply(pool, x, m, std::span<const Product>(&product, 1));
}

void MatMul::multiply(ThreadPool& pool, const float* x, std::size_t m, std::span<const Product> products)
{
    if (m >= gemvRowLimit) {
        const std::vector<Tile> list = gemmTiles(products, m, pool.size());
        pool.parallelFor(list.size(), [&](std::size_t i) { runGemm(list[i], x); });
        return;
    }
    const std::vector<QuantizedRow>& quantized = quantizedInputs(x, m, products);
    const std::vector<Tile> list = tiles(products, gemvRowsPerTask, m, m);
    pool.parallelFor(list.size(), [&](std::size_t i) { runGemv(list[i], x, quantized); });
}

} // namespace TensorKernels
