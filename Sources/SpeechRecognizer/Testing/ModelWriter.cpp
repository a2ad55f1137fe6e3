/*
 * Serialises a model into a binary stream through two primitives, int32 and bytes, in the
 * machine's own byte order, as ModelFile reads it. Nothing is buffered or reordered here, so the
 * order of calls is the layout of the file. A failed write is remembered by the stream and
 * surfaces only in finish.
 */
#include "SpeechRecognizer/Testing/ModelWriter.h"

#include "TensorKernels/Half.h"
#include "TensorKernels/Quantization.h"

#include <cstdint>
#include <stdexcept>

namespace SpeechRecognizer {

using namespace TensorKernels;

namespace {

// Quantised files carry the quantisation version in the thousands of their file type.
constexpr int quantizationVersion = 2;

} // namespace

ModelWriter::ModelWriter(const std::filesystem::path& path)
    : path_(path), file_(path, std::ios::binary | std::ios::trunc)
{
    if (!file_)
        throw std::runtime_error("cannot write the model file " + path.string());
}

// Combines the version with the number of the format: Q8_0 gives 2 * 1000 + 7 = 2007. Float types
// carry no version.
int ModelWriter::fileType(WeightType matrices)
{
    switch (matrices) {
    case WeightType::F32: return 0;
    case WeightType::F16: return 1;
    case WeightType::Q4_0: return quantizationVersion * 1000 + 2;
    case WeightType::Q4_1: return quantizationVersion * 1000 + 3;
    case WeightType::Q8_0: return quantizationVersion * 1000 + 7;
    case WeightType::Q5_0: return quantizationVersion * 1000 + 8;
    case WeightType::Q5_1: return quantizationVersion * 1000 + 9;
    }
    return 0;
}

void ModelWriter::header(const HyperParameters& h)
{
    const std::uint32_t magic = ModelFile::magic;
    bytes(&magic, sizeof magic);
    // The order of this list is the file format and must match ModelFile::readHeader field by
    // field.
    for (int value : {h.vocabularySize, h.audioContext, h.audioState, h.audioHeads, h.audioLayers, h.textContext,
                      h.textState, h.textHeads, h.textLayers, h.melBins, h.fileType})
        int32(value);
}

void ModelWriter::melFilters(int bins, const std::vector<float>& filters)
{
    int32(bins);
    int32(ModelFile::melFilterLength);
    // The reader expects exactly bins x 201 floats; any other number would shift everything that
    // follows.
    bytes(filters.data(), filters.size() * sizeof(float));
}

void ModelWriter::vocabulary(const std::vector<std::string>& tokens)
{
    int32(static_cast<int>(tokens.size()));
    for (const std::string& token : tokens) {
        int32(static_cast<int>(token.size()));
        bytes(token.data(), token.size());
    }
}

// values must hold as many elements as the shape multiplies to, since the record stores no byte
// count and the reader derives it from shape and type.
void ModelWriter::tensor(const std::string& name, const std::vector<std::size_t>& shape, WeightType type,
                         const std::vector<float>& values)
{
    int32(static_cast<int>(shape.size()));
    int32(static_cast<int>(name.size()));
    int32(static_cast<int>(type));
    for (auto it = shape.rbegin(); it != shape.rend(); ++it) // innermost first
        int32(static_cast<int>(*it));
    bytes(name.data(), name.size());
    switch (type) {
    case WeightType::F32: bytes(values.data(), values.size() * sizeof(float)); return;
    case WeightType::F16: {
        std::vector<std::uint16_t> halves(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            halves[i] = Half::fromFloat(values[i]);
        bytes(halves.data(), halves.size() * sizeof(std::uint16_t));
        return;
    }
    // The values are quantised as one run, so blocks coincide with rows only if the last dimension
    // is a whole number of blocks, which ModelFile demands on reading.
    case WeightType::Q8_0: {
        const std::vector<std::uint8_t> blocks = Quantization::quantizeQ8_0(values.data(), values.size());
        bytes(blocks.data(), blocks.size());
        return;
    }
    // The record's sizes and name are already in the stream at this point, so the file has to be
    // discarded.
    default: throw std::runtime_error(std::string("cannot write tensors of type ") + WeightTypeInfo::name(type));
    }
}

void ModelWriter::finish()
{
    // Buffered data may fail only when it is pushed out, so the state is tested after the flush.
    file_.flush();
    if (!file_)
        throw std::runtime_error("cannot write the model file " + path_.string());
}

void ModelWriter::int32(int value)
{
    const auto v = static_cast<std::int32_t>(value);
    bytes(&v, sizeof v);
}

void ModelWriter::bytes(const void* data, std::size_t count)
{
    file_.write(static_cast<const char*>(data), static_cast<std::streamsize>(count));
}

} // namespace SpeechRecognizer
