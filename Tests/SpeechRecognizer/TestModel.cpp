/*
 * Builds a small speech model file in memory and saves it in one go. A fixed list gives the name,
 * shape and order of the tensors, and each value depends only on the tensor's name, its shape and
 * the element's index, so repeated runs give the same weights. TestModel::write puts out the
 * header, the mel filters and the vocabulary, then one record per tensor, in the encoding chosen
 * for that tensor.
 */
#include "TestModel.h"

#include "SpeechRecognizer/MelFilterBank.h"
#include "TensorKernels/Half.h"
#include "TensorKernels/Quantization.h"

#include <QFile>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

// The hash is spelled out instead of using std::hash, whose result may differ between standard
// libraries, because other programs must arrive at the same number for a name.
std::uint64_t fnv1a(const std::string& text)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// Mixes the bits so that the consecutive inputs of neighbouring elements give unrelated outputs.
// The unsigned arithmetic wraps modulo 2^64, and the results depend on that.
std::uint64_t splitmix(std::uint64_t x)
{
    std::uint64_t z = x + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

bool endsWith(const std::string& s, const std::string& suffix)
{
    // The size test comes first, since the subtraction would wrap around for a string shorter than
    // the suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct Tensor {
    std::string name;
    std::vector<std::size_t> shape;
};

// The order here is the order of the records in the file. With two encoder and two decoder layers
// the list has 89 tensors: 15 per encoder layer, 24 per decoder layer and 11 outside the layers.
std::vector<Tensor> tensorList(const TestModel& m)
{
    const std::size_t d = static_cast<std::size_t>(m.width);
    std::vector<Tensor> list = {
        {"encoder.conv1.weight", {d, static_cast<std::size_t>(m.melBins), 3}},
        {"encoder.conv1.bias", {d, 1}},
        {"encoder.conv2.weight", {d, d, 3}},
        {"encoder.conv2.bias", {d, 1}},
        {"encoder.positional_embedding", {1500, d}},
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
    list.push_back({"decoder.positional_embedding", {448, d}});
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

WeightType storedType(const TestModel& m, const Tensor& t)
{
    // The convolution biases have shape {d, 1}, so the one-dimension test misses them and they are
    // matched by name, as are the positional embeddings.
    const bool keepsFloat = t.shape.size() == 1 || endsWith(t.name, "conv1.bias") || endsWith(t.name, "conv2.bias") ||
                            endsWith(t.name, "positional_embedding");
    if (m.weights == WeightType::F32 || keepsFloat)
        return WeightType::F32;
    // Only the convolution kernels have three dimensions; they are stored as F16 even in a Q8_0
    // model.
    if (t.shape.size() == 3)
        return WeightType::F16;
    return m.weights;
}

class Writer {
public:
    void int32(std::int32_t v) { bytes(&v, 4); }
    // Copies the bytes as they lie in memory, so numbers keep the byte order of the machine.
    void bytes(const void* p, std::size_t n) { m_data.append(static_cast<const char*>(p), static_cast<qsizetype>(n)); }
    const QByteArray& data() const { return m_data; }

private:
    QByteArray m_data;
};

}

float TestModel::weight(const std::string& name, const std::vector<std::size_t>& shape, std::size_t i)
{
    // Keeps the top 53 bits, which a double holds exactly, and maps them to [-1, 1). A hash of
    // 2^63 becomes 2^52 after the shift, then 0.5, then 0.
    const double u = static_cast<double>(splitmix(fnv1a(name) + i) >> 11) * 0x1.0p-53 * 2.0 - 1.0;
    // One-dimensional weights are the layer norm scales, kept between 0.9 and 1.1. The named cases
    // have to precede the general formula at the end, which would otherwise scale them too.
    if (shape.size() == 1 && endsWith(name, ".weight"))
        return static_cast<float>(1.0 + 0.1 * u);
    if (endsWith(name, ".bias"))
        return static_cast<float>(0.1 * u);
    if (endsWith(name, "positional_embedding"))
        return static_cast<float>(2.0 * u);
    if (endsWith(name, "token_embedding.weight"))
        return static_cast<float>(u);
    // The product of all dimensions but the first. For shape {64, 80, 3} it is 240, so the values
    // stay within about 0.129 of zero.
    std::size_t fanIn = 1;
    for (std::size_t k = 1; k < shape.size(); ++k)
        fanIn *= shape[k];
    return static_cast<float>(2.0 * u / std::sqrt(static_cast<double>(fanIn)));
}

std::vector<float> TestModel::goldenAudio()
{
    std::vector<float> samples(40000);
    const double pi = std::acos(-1.0);
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const double t = static_cast<double>(n) / 16000.0;
        // The amplitudes add up to 0.45, so the samples stay well inside [-1, 1].
        samples[n] = static_cast<float>(0.3 * std::sin(2 * pi * 440.0 * t) + 0.15 * std::sin(2 * pi * 1234.5 * t));
    }
    return samples;
}

void TestModel::write(const QString& path) const
{
    Writer w;
    w.int32(0x67676d6c);
    const int fileType = weights == WeightType::F32 ? 0 : weights == WeightType::F16 ? 1 : 2007;
    // 1500 and 448 must equal the first dimensions of the two positional embeddings in tensorList.
    for (int v : {vocabularySize, 1500, width, heads, encoderLayers, 448, width, heads, decoderLayers, melBins, fileType})
        w.int32(v);
    w.int32(melBins);
    w.int32(201);
    const std::vector<float> filters = Whisper::MelFilterBank::slaney(melBins);
    w.bytes(filters.data(), filters.size() * sizeof(float));
    // An empty vocabulary writes a count of 0 and no tokens, while vocabularySize in the header
    // still sets the size of the token embedding.
    w.int32(static_cast<std::int32_t>(vocabulary.size()));
    for (const std::string& token : vocabulary) {
        w.int32(static_cast<std::int32_t>(token.size()));
        w.bytes(token.data(), token.size());
    }
    for (const Tensor& t : tensorList(*this)) {
        std::size_t n = 1;
        for (std::size_t s : t.shape)
            n *= s;
        std::vector<float> values(n);
        for (std::size_t i = 0; i < n; ++i)
            values[i] = weight(t.name, t.shape, i);
        const WeightType type = storedType(*this, t);
        w.int32(static_cast<std::int32_t>(t.shape.size()));
        w.int32(static_cast<std::int32_t>(t.name.size()));
        w.int32(static_cast<std::int32_t>(type));
        // ggml names the fastest-varying dimension first, so {64, 80, 3} is written as 3, 80, 64.
        // The values themselves keep their order.
        for (auto it = t.shape.rbegin(); it != t.shape.rend(); ++it)
            w.int32(static_cast<std::int32_t>(*it));
        w.bytes(t.name.data(), t.name.size());
        if (type == WeightType::F32) {
            w.bytes(values.data(), n * sizeof(float));
        } else if (type == WeightType::F16) {
            for (float v : values) {
                const std::uint16_t h = Half::fromFloat(v);
                w.bytes(&h, 2);
            }
        } else {
            const auto blocks = Quantization::quantizeQ8_0(values.data(), n);
            w.bytes(blocks.data(), blocks.size());
        }
    }
    QFile file(path);
    // A file that cannot be opened and a short write both throw, so a test does not go on with a
    // partial model.
    if (!file.open(QIODevice::WriteOnly) || file.write(w.data()) != w.data().size())
        throw std::runtime_error("cannot write the test model " + path.toStdString());
}
