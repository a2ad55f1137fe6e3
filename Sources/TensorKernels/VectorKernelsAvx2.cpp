#include "TensorKernels/VectorKernelsAvx2.h"

#if TENSORKERNELS_X86

#include "TensorKernels/Half.h"
#include "TensorKernels/QuantBlocks.h"
#include "TensorKernels/Quantization.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <vector>

namespace TensorKernels {

namespace {

using QuantBlocks::halfBytes;
using QuantBlocks::q8_0Bytes;

__attribute__((target("avx2,fma"))) float horizontalSum(__m256 v)
{
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_movehdup_ps(s));
    return _mm_cvtss_f32(s);
}

// Four independent accumulators hide the FMA latency, so the loads set the pace.
__attribute__((target("avx2,fma"))) float dotF32Avx2(const float* w, const float* x, std::size_t n)
{
    __m256 acc[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int k = 0; k < 4; ++k)
            acc[k] = _mm256_fmadd_ps(_mm256_loadu_ps(w + i + 8 * k), _mm256_loadu_ps(x + i + 8 * k), acc[k]);
    for (; i + 8 <= n; i += 8)
        acc[0] = _mm256_fmadd_ps(_mm256_loadu_ps(w + i), _mm256_loadu_ps(x + i), acc[0]);
    float sum = horizontalSum(_mm256_add_ps(_mm256_add_ps(acc[0], acc[1]), _mm256_add_ps(acc[2], acc[3])));
    for (; i < n; ++i)
        sum += w[i] * x[i];
    return sum;
}

__attribute__((target("avx2,fma,f16c"))) float dotF16Avx2(const std::uint16_t* w, const float* x, std::size_t n)
{
    __m256 acc[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        for (int k = 0; k < 4; ++k) {
            const __m256 wk = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i + 8 * k)));
            acc[k] = _mm256_fmadd_ps(wk, _mm256_loadu_ps(x + i + 8 * k), acc[k]);
        }
    }
    for (; i + 8 <= n; i += 8)
        acc[0] = _mm256_fmadd_ps(_mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i))),
                                 _mm256_loadu_ps(x + i), acc[0]);
    float sum = horizontalSum(_mm256_add_ps(_mm256_add_ps(acc[0], acc[1]), _mm256_add_ps(acc[2], acc[3])));
    for (; i < n; ++i)
        sum += Half::toFloat(w[i]) * x[i];
    return sum;
}

// Eight quants of a Q8_0 block as floats.
__attribute__((target("avx2,fma,f16c"))) inline __m256 part(const std::uint8_t* block, int i)
{
    return _mm256_cvtepi32_ps(
        _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(block + halfBytes + 8 * i))));
}

// One block: the 32 products summed in two independent chains, then scaled once.
__attribute__((target("avx2,fma,f16c"))) inline __m256 blockQ8_0(const std::uint8_t* block, const float* x, __m256 acc)
{
    __m256 even = _mm256_mul_ps(part(block, 0), _mm256_loadu_ps(x));
    __m256 odd = _mm256_mul_ps(part(block, 1), _mm256_loadu_ps(x + 8));
    even = _mm256_fmadd_ps(part(block, 2), _mm256_loadu_ps(x + 16), even);
    odd = _mm256_fmadd_ps(part(block, 3), _mm256_loadu_ps(x + 24), odd);
    std::uint16_t dh;
    std::memcpy(&dh, block, halfBytes);
    return _mm256_fmadd_ps(_mm256_add_ps(even, odd), _mm256_set1_ps(_cvtsh_ss(dh)), acc);
}

__attribute__((target("avx2,fma,f16c"))) float dotQ8_0Avx2(const std::uint8_t* row, const float* x, std::size_t n)
{
    __m256 acc[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    constexpr std::size_t weights = QuantBlocks::weights;
    const std::size_t blocks = n / weights;
    std::size_t b = 0;
    for (; b + 4 <= blocks; b += 4)
        for (std::size_t k = 0; k < 4; ++k)
            acc[k] = blockQ8_0(row + (b + k) * q8_0Bytes, x + (b + k) * weights, acc[k]);
    for (; b < blocks; ++b)
        acc[0] = blockQ8_0(row + b * q8_0Bytes, x + b * weights, acc[0]);
    return horizontalSum(_mm256_add_ps(_mm256_add_ps(acc[0], acc[1]), _mm256_add_ps(acc[2], acc[3])));
}

// exp with the Cephes range reduction and polynomial; relative error about 2e-7.
__attribute__((target("avx2,fma"))) __m256 exp256(__m256 x)
{
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-87.3f)), _mm256_set1_ps(88.3f));
    __m256 fx = _mm256_floor_ps(_mm256_fmadd_ps(x, _mm256_set1_ps(1.44269504088896341f), _mm256_set1_ps(0.5f)));
    x = _mm256_fnmadd_ps(fx, _mm256_set1_ps(0.693359375f), x);
    x = _mm256_fnmadd_ps(fx, _mm256_set1_ps(-2.12194440e-4f), x);
    __m256 y = _mm256_set1_ps(1.9875691500e-4f);
    y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(1.3981999507e-3f));
    y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(8.3334519073e-3f));
    y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(4.1665795894e-2f));
    y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(1.6666665459e-1f));
    y = _mm256_fmadd_ps(y, x, _mm256_set1_ps(5.0000001201e-1f));
    y = _mm256_fmadd_ps(y, _mm256_mul_ps(x, x), _mm256_add_ps(x, _mm256_set1_ps(1.0f)));
    const __m256i exponent = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(fx), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(y, _mm256_castsi256_ps(exponent));
}

__attribute__((target("avx2,fma"))) float maximumAvx2(const float* x, std::size_t n)
{
    __m256 best = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        best = _mm256_max_ps(best, _mm256_loadu_ps(x + i));
    __m128 m = _mm_max_ps(_mm256_castps256_ps128(best), _mm256_extractf128_ps(best, 1));
    m = _mm_max_ps(m, _mm_movehl_ps(m, m));
    m = _mm_max_ss(m, _mm_movehdup_ps(m));
    float maximum = _mm_cvtss_f32(m);
    for (; i < n; ++i)
        maximum = std::max(maximum, x[i]);
    return maximum;
}

__attribute__((target("avx2,fma"))) void softmaxKernel(float* x, std::size_t n)
{
    const float maximum = maximumAvx2(x, n);
    const __m256 maxV = _mm256_set1_ps(maximum);
    __m256 sumV = _mm256_setzero_ps();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 e = exp256(_mm256_sub_ps(_mm256_loadu_ps(x + i), maxV));
        _mm256_storeu_ps(x + i, e);
        sumV = _mm256_add_ps(sumV, e);
    }
    float sum = horizontalSum(sumV);
    for (; i < n; ++i) {
        x[i] = std::exp(x[i] - maximum);
        sum += x[i];
    }
    const __m256 scale = _mm256_set1_ps(1.0f / sum);
    i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(x + i, _mm256_mul_ps(_mm256_loadu_ps(x + i), scale));
    for (; i < n; ++i)
        x[i] *= 1.0f / sum;
}

__attribute__((target("avx2,fma"))) void swigluKernel(float* gate, const float* up, std::size_t n)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 g = _mm256_loadu_ps(gate + i);
        const __m256 sigmoid = _mm256_div_ps(one, _mm256_add_ps(one, exp256(_mm256_sub_ps(_mm256_setzero_ps(), g))));
        _mm256_storeu_ps(gate + i, _mm256_mul_ps(_mm256_mul_ps(g, sigmoid), _mm256_loadu_ps(up + i)));
    }
    for (; i < n; ++i)
        gate[i] = gate[i] / (1.0f + std::exp(-gate[i])) * up[i];
}

} // namespace

float Avx2::dot(WeightType type, const std::uint8_t* row, const float* x, std::size_t n)
{
    switch (type) {
    case WeightType::F32: return dotF32Avx2(reinterpret_cast<const float*>(row), x, n);
    case WeightType::F16: return dotF16Avx2(reinterpret_cast<const std::uint16_t*>(row), x, n);
    case WeightType::Q8_0: return dotQ8_0Avx2(row, x, n);
    default: {
        thread_local std::vector<float> buffer;
        buffer.resize(n);
        Quantization::dequantize(type, row, buffer.data(), n);
        return dotF32Avx2(buffer.data(), x, n);
    }
    }
}

void Avx2::softmax(float* x, std::size_t n)
{
    softmaxKernel(x, n);
}

void Avx2::swiglu(float* gate, const float* up, std::size_t n)
{
    swigluKernel(gate, up, n);
}

} // namespace TensorKernels

#endif
