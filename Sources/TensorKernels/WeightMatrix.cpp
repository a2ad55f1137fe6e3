/*
 * Expands one row of the view to cols floats, letting the stored type pick the decoding.
 */
#include "TensorKernels/WeightMatrix.h"

#include "TensorKernels/Quantization.h"

namespace TensorKernels {

void WeightMatrix::dequantizeRow(std::size_t r, float* out) const
{
    Quantization::dequantize(type, row(r), out, cols);
}

} // namespace TensorKernels
