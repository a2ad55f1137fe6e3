/*
 * Writes a complete model file from a handful of dimensions: header numbers, the mel filter bank,
 * then the encoder's and decoder's tensors filled with pseudo-random values. The file is one
 * sequential stream without an index, so the order of the writes is the format. The tensor lambda
 * writes one record, and attention and mlp build the repeated blocks from it. One generator state
 * runs through all tensors, so equal dimensions give an equal file.
 */
#include "BenchModel.h"

#include "SpeechRecognizer/MelFilterBank.h"
#include "TensorKernels/Half.h"
#include "TensorKernels/Quantization.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

// Puts raw values into the file in the machine's own byte order and without padding. The
// constructor throws if the file cannot be opened; the stream closes it on destruction.
class Output {
public:
    explicit Output(const std::string& path)
        : m_file(path, std::ios::binary)
    {
        if (!m_file)
            throw std::runtime_error("cannot write " + path);
    }
    void int32(std::int32_t v) { m_file.write(reinterpret_cast<const char*>(&v), 4); }
    void bytes(const void* p, std::size_t n) { m_file.write(static_cast<const char*>(p), static_cast<std::streamsize>(n)); }

private:
    std::ofstream m_file;
};

// A xorshift generator. The state is passed by reference so that the next tensor continues the
// sequence instead of repeating it. It must not be zero, since shifts and exclusive-ors of zero
// stay zero.
std::vector<float> randomValues(std::size_t n, float scale, std::uint64_t& state)
{
    std::vector<float> v(n);
    for (float& x : v) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The top 24 bits fit a float exactly. Divided by 2^23 they lie in 0 to just under 2, so x
        // lies from -scale to just under scale; 8388608 gives 0.
        x = (static_cast<float>(state >> 40) / 8388608.0f - 1.0f) * scale;
    }
    return v;
}

}

void BenchModel::write(const std::string& path) const
{
    Output out(path);
    std::uint64_t state = 0x2545f4914f6cdd1dull;
    const auto d = static_cast<std::size_t>(width);
    out.int32(0x67676d6c);
    const int fileType = matrices == WeightType::F16 ? 1 : matrices == WeightType::Q8_0 ? 2007 : 0;
    // Width and heads appear twice, once for the encoder and once for the decoder. 1500 and 448
    // return below as the lengths of the two positional embeddings and have to agree with them.
    for (int v : {vocabularySize, 1500, width, heads, encoderLayers, 448, width, heads, decoderLayers, melBins, fileType})
        out.int32(v);
    out.int32(melBins);
    out.int32(201);
    const auto filters = Whisper::MelFilterBank::slaney(melBins);
    out.bytes(filters.data(), filters.size() * 4);
    out.int32(0);

    // Writes one record: number of dimensions, length of the name, type, dimensions, name, data.
    // Shapes are given with the outermost dimension first.
    auto tensor = [&](const std::string& name, std::vector<std::size_t> shape, WeightType type) {
        std::size_t n = 1;
        for (std::size_t s : shape)
            n *= s;
        // Weights shrink with the number of inputs to each output, which keeps activations in a
        // moderate range. For the shape {2048, 512} that is 1048576 / 2048 = 512 inputs and a
        // scale of about 0.044.
        const float scale = shape.size() == 1 ? 0.1f : 1.0f / std::sqrt(static_cast<float>(n / shape[0]));
        std::vector<float> values = randomValues(n, scale, state);
        if (name.find("_ln.") != std::string::npos || name.find("ln_post.w") != std::string::npos ||
            name == "decoder.ln.weight")
            for (float& v : values)
                v += 1.0f;
        out.int32(static_cast<std::int32_t>(shape.size()));
        out.int32(static_cast<std::int32_t>(name.size()));
        out.int32(static_cast<std::int32_t>(type));
        // ggml names the innermost dimension first, so {4d, d} is written as d, 4d. The values
        // themselves keep their order.
        for (auto it = shape.rbegin(); it != shape.rend(); ++it)
            out.int32(static_cast<std::int32_t>(*it));
        out.bytes(name.data(), name.size());
        if (type == WeightType::F32) {
            out.bytes(values.data(), n * 4);
        } else if (type == WeightType::F16) {
            std::vector<std::uint16_t> halves(n);
            for (std::size_t i = 0; i < n; ++i)
                halves[i] = Half::fromFloat(values[i]);
            out.bytes(halves.data(), n * 2);
        } else {
            const auto blocks = Quantization::quantizeQ8_0(values.data(), n);
            out.bytes(blocks.data(), blocks.size());
        }
    };
    // The convolutions are not quantised: a Q8_0 model stores them as F16, and only an F32 model
    // keeps them at full precision.
    const WeightType conv = matrices == WeightType::F32 ? WeightType::F32 : WeightType::F16;
    tensor("encoder.conv1.weight", {d, static_cast<std::size_t>(melBins), 3}, conv);
    tensor("encoder.conv1.bias", {d, 1}, WeightType::F32);
    tensor("encoder.conv2.weight", {d, d, 3}, conv);
    tensor("encoder.conv2.bias", {d, 1}, WeightType::F32);
    tensor("encoder.positional_embedding", {1500, d}, WeightType::F32);
    // The norm's name is passed separately because a decoder block has two attentions, each with a
    // norm of its own.
    auto attention = [&](const std::string& p, const std::string& ln) {
        tensor(ln + ".weight", {d}, WeightType::F32);
        tensor(ln + ".bias", {d}, WeightType::F32);
        for (const char* part : {"query", "key", "value", "out"}) {
            tensor(p + "." + part + ".weight", {d, d}, matrices);
            // Whisper's key projection has no bias, so none is written.
            if (std::string(part) != "key")
                tensor(p + "." + part + ".bias", {d}, WeightType::F32);
        }
    };
    auto mlp = [&](const std::string& p) {
        tensor(p + ".mlp_ln.weight", {d}, WeightType::F32);
        tensor(p + ".mlp_ln.bias", {d}, WeightType::F32);
        tensor(p + ".mlp.0.weight", {4 * d, d}, matrices);
        tensor(p + ".mlp.0.bias", {4 * d}, WeightType::F32);
        tensor(p + ".mlp.2.weight", {d, 4 * d}, matrices);
        tensor(p + ".mlp.2.bias", {d}, WeightType::F32);
    };
    for (int i = 0; i < encoderLayers; ++i) {
        const std::string p = "encoder.blocks." + std::to_string(i);
        attention(p + ".attn", p + ".attn_ln");
        mlp(p);
    }
    tensor("encoder.ln_post.weight", {d}, WeightType::F32);
    tensor("encoder.ln_post.bias", {d}, WeightType::F32);
    // No separate output matrix follows: Whisper uses the token embedding again to turn the
    // decoder's result into token scores.
    tensor("decoder.token_embedding.weight", {static_cast<std::size_t>(vocabularySize), d}, matrices);
    tensor("decoder.positional_embedding", {448, d}, WeightType::F32);
    for (int i = 0; i < decoderLayers; ++i) {
        const std::string p = "decoder.blocks." + std::to_string(i);
        attention(p + ".attn", p + ".attn_ln");
        attention(p + ".cross_attn", p + ".cross_attn_ln");
        mlp(p);
    }
    tensor("decoder.ln.weight", {d}, WeightType::F32);
    tensor("decoder.ln.bias", {d}, WeightType::F32);
}
