/*
 * Generates a complete, reproducible speech model file without any training. tensorList lays out
 * the names and shapes, weight computes each value from the tensor's name and the element's index
 * alone, and storedType picks the format. write passes all of this to a ModelWriter. When a
 * transcript is set, the decoder's positional embedding is overwritten so that decoding yields
 * those tokens.
 */
#include "SpeechRecognizer/Testing/SyntheticModel.h"

#include "SpeechRecognizer/MelFilterBank.h"
#include "SpeechRecognizer/Testing/ModelWriter.h"
#include "Tokenizers/WhisperSpecialTokens.h"

#include <cmath>
#include <cstdint>

namespace SpeechRecognizer {

using TensorKernels::WeightType;

namespace {

constexpr int audioContext = 1500;
constexpr int textContext = 448;

// FNV-1a hash, which gives every tensor name its own starting point for the pseudo-random values.
// The unsigned char matters: a signed one would extend bytes from 0x80 up into the high bits and
// change the hash.
std::uint64_t fnv1a(const std::string& text)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// The SplitMix64 step without stored state: neighbouring inputs give unrelated outputs, so any
// element can be computed by itself. The arithmetic relies on unsigned wrap-around.
std::uint64_t splitmix(std::uint64_t x)
{
    std::uint64_t z = x + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

bool endsWith(const std::string& s, const std::string& suffix)
{
    // The length test comes first, as the subtraction would wrap for a shorter string.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct Tensor {
    std::string name;
    std::vector<std::size_t> shape;
};

// Lists the tensors in the order they are written. An attention part adds 9 and an mlp part 6, so
// an encoder block has 15 and a decoder block, with its cross-attention, 24. One block of each
// plus the 11 others makes 50.
std::vector<Tensor> tensorList(const SyntheticModel& m)
{
    const auto d = static_cast<std::size_t>(m.width);
    std::vector<Tensor> list = {
        {"encoder.conv1.weight", {d, static_cast<std::size_t>(m.melBins), 3}},
        {"encoder.conv1.bias", {d, 1}},
        {"encoder.conv2.weight", {d, d, 3}},
        {"encoder.conv2.bias", {d, 1}},
        {"encoder.positional_embedding", {audioContext, d}},
    };
    auto attention = [&](const std::string& p, const std::string& ln) {
        list.push_back({ln + ".weight", {d}});
        list.push_back({ln + ".bias", {d}});
        list.push_back({p + ".query.weight", {d, d}});
        list.push_back({p + ".query.bias", {d}});
        // The key projection has no bias, unlike query, value and out.
        list.push_back({p + ".key.weight", {d, d}});
        list.push_back({p + ".value.weight", {d, d}});
        list.push_back({p + ".value.bias", {d}});
        list.push_back({p + ".out.weight", {d, d}});
        list.push_back({p + ".out.bias", {d}});
    };
    auto mlp = [&](const std::string& p) {
        list.push_back({p + ".mlp_ln.weight", {d}});
        list.push_back({p + ".mlp_ln.bias", {d}});
        // Matrices are [outputs x inputs]: the first layer widens d to 4d and the second brings it
        // back.
        list.push_back({p + ".mlp.0.weight", {4 * d, d}});
        list.push_back({p + ".mlp.0.bias", {4 * d}});
        list.push_back({p + ".mlp.2.weight", {d, 4 * d}});
        list.push_back({p + ".mlp.2.bias", {d}});
    };
    for (int i = 0; i < m.encoderLayers; ++i) {
        const std::string p = "encoder.blocks." + std::to_string(i);
        attention(p + ".attn", p + ".attn_ln");
        mlp(p);
    }
    list.push_back({"encoder.ln_post.weight", {d}});
    list.push_back({"encoder.ln_post.bias", {d}});
    list.push_back({"decoder.token_embedding.weight", {static_cast<std::size_t>(m.vocabularySize), d}});
    list.push_back({"decoder.positional_embedding", {textContext, d}});
    for (int i = 0; i < m.decoderLayers; ++i) {
        const std::string p = "decoder.blocks." + std::to_string(i);
        attention(p + ".attn", p + ".attn_ln");
        attention(p + ".cross_attn", p + ".cross_attn_ln");
        mlp(p);
    }
    list.push_back({"decoder.ln.weight", {d}});
    list.push_back({"decoder.ln.bias", {d}});
    return list;
}

WeightType storedType(const SyntheticModel& m, const Tensor& t)
{
    // The convolution biases need naming because their shape {d, 1} has two dimensions and would
    // pass for a matrix, with rows of a single element.
    const bool keepsFloat = t.shape.size() == 1 || endsWith(t.name, "conv1.bias") || endsWith(t.name, "conv2.bias")
                            || endsWith(t.name, "positional_embedding");
    if (m.weights == WeightType::F32 || keepsFloat)
        return WeightType::F32;
    // Convolution kernels have rows of only 3 values, too short for a quantised block, so they
    // stay in half precision.
    if (t.shape.size() == 3)
        return WeightType::F16;
    return m.weights;
}

} // namespace

float SyntheticModel::weight(const std::string& name, const std::vector<std::size_t>& shape, std::size_t i)
{
    // The top 53 bits, as many as a double holds exactly, scaled to [0, 1) and then to [-1, 1).
    const double u = static_cast<double>(splitmix(fnv1a(name) + i) >> 11) * 0x1.0p-53 * 2.0 - 1.0;
    // One-dimensional weights are the gains of the layer norms and stay within about 0.9 to 1.1,
    // near the neutral 1.
    if (shape.size() == 1 && endsWith(name, ".weight"))
        return static_cast<float>(1.0 + 0.1 * u);
    if (endsWith(name, ".bias"))
        return static_cast<float>(0.1 * u);
    if (endsWith(name, "positional_embedding"))
        return static_cast<float>(2.0 * u);
    if (endsWith(name, "token_embedding.weight"))
        return static_cast<float>(u);
    // Dividing by the root of the inputs per output keeps activations at a similar scale for any
    // width. For {64, 80, 3} the fan-in is 240, so values stay within about 2 / 15.5 = 0.13.
    std::size_t fanIn = 1;
    for (std::size_t k = 1; k < shape.size(); ++k)
        fanIn *= shape[k];
    return static_cast<float>(2.0 * u / std::sqrt(static_cast<double>(fanIn)));
}

std::vector<float> SyntheticModel::goldenAudio()
{
    // 2.5 s at 16 kHz. The two amplitudes add up to 0.45 at most, so the signal stays well inside
    // [-1, 1].
    std::vector<float> samples(40000);
    const double pi = std::acos(-1.0);
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const double t = static_cast<double>(n) / 16000.0;
        samples[n] = static_cast<float>(0.3 * std::sin(2 * pi * 440.0 * t) + 0.15 * std::sin(2 * pi * 1234.5 * t));
    }
    return samples;
}

// Replaces the rows from position 3 on, each with the scaled embedding of the token to be
// predicted there. With a transcript of two tokens, position 3 gets the first, 4 the second, and
// every later row the id textTokenCount. Rows 0 to 2 keep their random values. The vector must
// hold textContext x width values.
void SyntheticModel::pointAtTranscript(std::vector<float>& positionalEmbedding) const
{
    // Far larger than what the layers add to the residual stream, so the final norm leaves
    // the next token's direction and its logit stands out from every other token's.
    constexpr float dominance = 50.0f;
    // The last token of the start sequence (no timestamps) is where the text begins.
    constexpr std::size_t firstTextPosition = 3;
    const auto d = static_cast<std::size_t>(width);
    const std::vector<std::size_t> embeddingShape = {static_cast<std::size_t>(vocabularySize), d};
    for (std::size_t p = firstTextPosition; p < static_cast<std::size_t>(textContext); ++p) {
        const std::size_t said = p - firstTextPosition;
        const auto next = static_cast<std::size_t>(
            said < transcript.size() ? transcript[said] : Tokenizers::WhisperSpecialTokens::textTokenCount);
        for (std::size_t j = 0; j < d; ++j)
            positionalEmbedding[p * d + j] =
                dominance * weight("decoder.token_embedding.weight", embeddingShape, next * d + j);
    }
}

// The sizes in the header and the shapes from tensorList come from the same fields and have to
// agree; encoder and decoder share one width and head count.
void SyntheticModel::write(const std::filesystem::path& path) const
{
    ModelWriter writer(path);
    HyperParameters hyper;
    hyper.vocabularySize = vocabularySize;
    hyper.audioContext = audioContext;
    hyper.audioState = width;
    hyper.audioHeads = heads;
    hyper.audioLayers = encoderLayers;
    hyper.textContext = textContext;
    hyper.textState = width;
    hyper.textHeads = heads;
    hyper.textLayers = decoderLayers;
    hyper.melBins = melBins;
    hyper.fileType = ModelWriter::fileType(weights);
    writer.header(hyper);
    writer.melFilters(melBins, MelFilterBank::slaney(melBins));
    writer.vocabulary(vocabulary);
    for (const Tensor& t : tensorList(*this)) {
        std::size_t n = 1;
        for (std::size_t s : t.shape)
            n *= s;
        std::vector<float> values(n);
        for (std::size_t i = 0; i < n; ++i)
            values[i] = weight(t.name, t.shape, i);
        if (!transcript.empty() && t.name == "decoder.positional_embedding")
            pointAtTranscript(values);
        // Values are generated as floats and converted by the writer, so models that differ only
        // in weights start from identical numbers.
        writer.tensor(t.name, t.shape, storedType(*this, t), values);
    }
    writer.finish();
}

} // namespace SpeechRecognizer
