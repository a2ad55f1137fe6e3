/*
 * Maps stored type numbers to WeightType values and answers layout questions about them. Row sizes
 * come from the per-block facts, and the plain float types count as blocks of one element, so one
 * formula serves both kinds. A new type needs a case in each switch here, and isQuantized takes it
 * for a block format unless told otherwise.
 */
#include "TensorKernels/WeightType.h"

#include "TensorKernels/QuantBlocks.h"

namespace TensorKernels {

std::optional<WeightType> WeightTypeInfo::fromNumber(int number)
{
    // Numbers without an enum value, such as 4 and 5, end in nullopt instead of an invalid cast.
    switch (number) {
    case 0: return WeightType::F32;
    case 1: return WeightType::F16;
    case 2: return WeightType::Q4_0;
    case 3: return WeightType::Q4_1;
    case 6: return WeightType::Q5_0;
    case 7: return WeightType::Q5_1;
    case 8: return WeightType::Q8_0;
    default: return std::nullopt;
    }
}

std::size_t WeightTypeInfo::blockElements(WeightType type)
{
    return isQuantized(type) ? QuantBlocks::weights : 1;
}

std::size_t WeightTypeInfo::blockBytes(WeightType type)
{
    switch (type) {
    case WeightType::F32: return 4;
    case WeightType::F16: return QuantBlocks::halfBytes;
    case WeightType::Q4_0: return QuantBlocks::q4_0Bytes;
    case WeightType::Q4_1: return QuantBlocks::q4_1Bytes;
    case WeightType::Q5_0: return QuantBlocks::q5_0Bytes;
    case WeightType::Q5_1: return QuantBlocks::q5_1Bytes;
    case WeightType::Q8_0: return QuantBlocks::q8_0Bytes;
    }
    return 0;
}

bool WeightTypeInfo::isQuantized(WeightType type)
{
    return type != WeightType::F32 && type != WeightType::F16;
}

std::size_t WeightTypeInfo::rowBytes(WeightType type, std::size_t n)
{
    const std::size_t block = blockElements(type);
    // With 32-weight blocks, 64 elements take 2 * blockBytes(type) and 65 give 0; three F32
    // elements take 3 * 4 = 12.
    return n % block == 0 ? n / block * blockBytes(type) : 0;
}

const char* WeightTypeInfo::name(WeightType type)
{
    switch (type) {
    case WeightType::F32: return "F32";
    case WeightType::F16: return "F16";
    case WeightType::Q4_0: return "Q4_0";
    case WeightType::Q4_1: return "Q4_1";
    case WeightType::Q5_0: return "Q5_0";
    case WeightType::Q5_1: return "Q5_1";
    case WeightType::Q8_0: return "Q8_0";
    }
    return "?";
}

} // namespace TensorKernels
