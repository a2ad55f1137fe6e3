#pragma once

#include "TensorKernels/LayerNormWeights.h"
#include "TensorKernels/LinearWeights.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace TensorKernels {

class ThreadPool;

// Row-wise steps of transformer blocks on row-major [rows x width] activations, spread
// over the pool when there is enough work and run on the caller otherwise.
namespace TransformerOps {

// Each row normalised to mean 0 and variance 1 (epsilon added to the variance), then
// scaled by gamma and shifted by beta.
std::vector<float> layerNorm(ThreadPool& pool, const std::vector<float>& x, std::size_t rows,
                             const LayerNormWeights& norm, float epsilon);
// The same into out, [rows x width] (out may be x).
void layerNorm(ThreadPool& pool, const float* x, std::size_t rows, const LayerNormWeights& norm, float epsilon,
               float* out);
// x [rows x in] times the layer, [rows x out].
std::vector<float> linear(ThreadPool& pool, const float* x, std::size_t rows, const LinearWeights& layer);
// Several layers applied to the same input in one job of the pool, in the order given.
std::vector<std::vector<float>> linears(ThreadPool& pool, const float* x, std::size_t rows,
                                        std::initializer_list<const LinearWeights*> layers);
// In place, element-wise: the erf form of GELU.
void gelu(ThreadPool& pool, std::vector<float>& x);
// In place, element-wise: x += y (the residual connection).
void add(ThreadPool& pool, std::vector<float>& x, const std::vector<float>& y);

} // namespace TransformerOps

} // namespace TensorKernels
