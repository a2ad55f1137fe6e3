#include "TensorKernels/MatMul.h"

#include "TensorKernels/QuantizedRow.h"
#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/TiledProduct.h"
#include "TensorKernels/VectorKernels.h"

#include <algorithm>
#include <vector>

namespace TensorKernels {

namespace {

// Below this many input rows (a decoder's start sequence of four tokens among them), the
// weights stream once through the row products; laying them out for the tiles costs more.
constexpr std::size_t gemvRowLimit = 8;
constexpr std::size_t gemvRowsPerTask = 32;

// A block of weight rows of one product, for every input row.
struct Tile {
    const MatMul::Product* product;
    std::size_t firstRow;
    std::size_t rows;
};

// Quantised weights meet the input rows quantised to 8 bits, for the integer products.
void runGemv(const Tile& t, const float* x, std::size_t m, const std::vector<QuantizedRow>& quantized)
{
    const WeightMatrix& w = *t.product->weights;
    const bool integer = WeightTypeInfo::isQuantized(w.type);
    const bool accumulate = t.product->finish == TiledProduct::Finish::accumulate;
    for (std::size_t r = t.firstRow; r < t.firstRow + t.rows; ++r) {
        const std::uint8_t* row = w.row(r);
        const float bias = t.product->bias ? t.product->bias[r] : 0.0f;
        for (std::size_t i = 0; i < m; ++i) {
            const float dot = integer ? VectorKernels::dot(w.type, row, quantized[i])
                                      : VectorKernels::dot(w.type, row, x + i * w.cols, w.cols);
            float& out = t.product->out[i * w.rows + r];
            out = (accumulate ? out : 0.0f) + dot + bias;
        }
    }
    if (t.product->finish == TiledProduct::Finish::gelu)
        for (std::size_t i = 0; i < m; ++i)
            VectorKernels::gelu(t.product->out + i * w.rows + t.firstRow, t.rows);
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

std::vector<Tile> tiles(std::span<const MatMul::Product> products)
{
    std::vector<Tile> list;
    for (const auto& p : products)
        for (std::size_t first = 0; first < p.weights->rows; first += gemvRowsPerTask)
            list.push_back({&p, first, std::min(gemvRowsPerTask, p.weights->rows - first)});
    return list;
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

void MatMul::multiply(ThreadPool& pool, const float* x, std::size_t m, std::span<const Product> products,
                      const TiledProduct::PrepareRows& prepare)
{
    if (m >= gemvRowLimit) {
        std::vector<TiledProduct::Product> tiled;
        for (const Product& p : products)
            tiled.push_back({.weights = p.weights, .bias = p.bias, .out = p.out, .finish = p.finish});
        TiledProduct::multiply(pool, x, m, tiled, prepare);
        return;
    }
    if (prepare)
        prepare(0, m);
    const std::vector<QuantizedRow>& quantized = quantizedInputs(x, m, products);
    const std::vector<Tile> list = tiles(products);
    pool.parallelFor(list.size(), [&](std::size_t i) { runGemv(list[i], x, m, quantized); });
}

} // namespace TensorKernels
