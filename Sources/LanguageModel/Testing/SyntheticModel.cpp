/*
 * Writes a model folder whose weights are computed from tensor names and indices, so equal
 * settings give equal weights again. write() saves the configuration, has Writer list the tensors
 * with deferred byte writers, and passes them to writeSafetensors as one file or as shards with an
 * index. Bytes are produced only while a file is written, so listing a large model costs little
 * memory. The writers take their numbers from codeWord, scale, bias and normWeight, so a caller
 * can recompute an expected weight without reading the files.
 */
#include "LanguageModel/Testing/SyntheticModel.h"

#include "TensorKernels/BFloat16.h"
#include "TensorKernels/Half.h"

#include <nlohmann/json.hpp>

#include <bit>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace LanguageModel {

namespace {

// Columns sharing one scale and one bias; also written to the configuration as group_size.
constexpr std::size_t groupSize = 64;

// A polynomial hash in base 31 that wraps modulo 2^64: "ab" gives 97 * 31 + 98 = 3105. Unlike
// std::hash it does not depend on the standard library, and unsigned char makes it independent of
// the signedness of char.
std::uint64_t seedOf(const std::string& name)
{
    std::uint64_t h = 0;
    for (unsigned char c : name)
        h = h * 31 + c;
    return h;
}

// Element i of the stream named `name`: the murmur3 finaliser of a Weyl sequence.
std::uint64_t value(const std::string& name, std::size_t i)
{
    // The step is odd and the mixing below is invertible, so different indices of one stream never
    // give the same 64-bit value.
    std::uint64_t k = seedOf(name) + static_cast<std::uint64_t>(i) * 0x9e3779b97f4a7c15ull;
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ull;
    k ^= k >> 33;
    return k;
}

// About 0.1 * gain / sqrt(cols) as a power of two: weights of about that spread keep the
// activations of every layer near one.
float baseScale(std::size_t cols, float gain)
{
    // bit_width(cols) - 1 is log2 rounded down, and halving it stands in for the square root: 64
    // columns give 6 / 2 + 3 = 6, a scale of 1/64, and with a gain of 4 it is 1/16.
    const int exponent = (std::bit_width(cols) - 1) / 2 + 3 - (gain > 1.0f ? 2 : 0);
    return std::ldexp(1.0f, -exponent);
}

// One tensor of the file: its name, dtype, shape and a writer of its bytes.
struct Tensor {
    std::string name;
    std::string dtype;
    std::vector<std::size_t> shape;
    // Must equal what `write` puts out, since the header's offsets are computed from it before any
    // data is written.
    std::size_t bytes;
    std::function<void(std::ostream&)> write;
};

std::uint16_t encode(bool float16, float v)
{
    return float16 ? TensorKernels::Half::fromFloat(v) : TensorKernels::BFloat16::fromFloat(v);
}

// Lists the tensors of a model; their writers outlive it, so they capture values only.
class Writer {
public:
    explicit Writer(const SyntheticModel& m) : m_(m), scaleType_(m.float16Scales ? "F16" : "BF16") {}

    // The order of this list fixes the order of the data in a file and, with shards, which file a
    // tensor goes to.
    std::vector<Tensor> tensors() const
    {
        std::vector<Tensor> list;
        matrix(list, "model.embed_tokens", m_.vocabularySize, m_.hiddenSize, 4.0f);
        for (std::size_t l = 0; l < m_.layers; ++l) {
            const std::string p = "model.layers." + std::to_string(l) + ".";
            const std::size_t q = m_.heads * m_.headDim;
            const std::size_t kv = m_.keyValueHeads * m_.headDim;
            norm(list, p + "input_layernorm.weight", m_.hiddenSize);
            matrix(list, p + "self_attn.q_proj", q, m_.hiddenSize, 1.0f);
            matrix(list, p + "self_attn.k_proj", kv, m_.hiddenSize, 1.0f);
            matrix(list, p + "self_attn.v_proj", kv, m_.hiddenSize, 1.0f);
            norm(list, p + "self_attn.q_norm.weight", m_.headDim);
            norm(list, p + "self_attn.k_norm.weight", m_.headDim);
            matrix(list, p + "self_attn.o_proj", m_.hiddenSize, q, 1.0f);
            norm(list, p + "post_attention_layernorm.weight", m_.hiddenSize);
            matrix(list, p + "mlp.gate_proj", m_.intermediateSize, m_.hiddenSize, 1.0f);
            matrix(list, p + "mlp.up_proj", m_.intermediateSize, m_.hiddenSize, 1.0f);
            matrix(list, p + "mlp.down_proj", m_.hiddenSize, m_.intermediateSize, 1.0f);
        }
        norm(list, "model.norm.weight", m_.hiddenSize);
        // A tied model has no lm_head; ModelWeights then uses the embedding in its place.
        if (!m_.tiedEmbeddings)
            matrix(list, "lm_head", m_.vocabularySize, m_.hiddenSize, 4.0f);
        return list;
    }

private:
    void matrix(std::vector<Tensor>& list, const std::string& prefix, std::size_t rows, std::size_t cols,
                float gain) const
    {
        const std::size_t words = rows * cols / 8;
        list.push_back({prefix + ".weight", "U32", {rows, cols / 8}, words * 4, [=](std::ostream& out) {
                            std::vector<std::uint32_t> chunk;
                            for (std::size_t first = 0; first < words; first += chunk.size()) {
                                // Limits the buffer to 4 MiB however large the matrix. An
                                // embedding of 151936 x 64 has 1215488 words and is written as
                                // 1048576 and then 166912.
                                chunk.resize(std::min<std::size_t>(1 << 20, words - first));
                                for (std::size_t i = 0; i < chunk.size(); ++i)
                                    chunk[i] = SyntheticModel::codeWord(prefix, first + i);
                                out.write(reinterpret_cast<const char*>(chunk.data()),
                                          static_cast<std::streamsize>(chunk.size() * 4));
                            }
                        }});
        // Groups are numbered through the whole matrix, row after row: with 128 columns there are
        // two per row, so g = 5 is the second group of row 2, counting rows from zero.
        const std::size_t groups = rows * cols / groupSize;
        const bool float16 = m_.float16Scales;
        // Scales and biases differ only in the function that computes them, so both writers come
        // from here. The outer lambda is gone when they run, hence the inner one holds its own
        // copies.
        const auto table = [=](float (*of)(const std::string&, std::size_t, std::size_t, float)) {
            return [=](std::ostream& out) {
                std::vector<std::uint16_t> values(groups);
                for (std::size_t g = 0; g < groups; ++g)
                    values[g] = encode(float16, of(prefix, g, cols, gain));
                out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(groups * 2));
            };
        };
        list.push_back(
            {prefix + ".scales", scaleType_, {rows, cols / groupSize}, groups * 2, table(&SyntheticModel::scale)});
        list.push_back(
            {prefix + ".biases", scaleType_, {rows, cols / groupSize}, groups * 2, table(&SyntheticModel::bias)});
    }

    // Norm weights are stored in the same 16-bit type as the scales, so `bytes` is two per
    // element.
    void norm(std::vector<Tensor>& list, const std::string& name, std::size_t n) const
    {
        const bool float16 = m_.float16Scales;
        list.push_back({name, scaleType_, {n}, n * 2, [=](std::ostream& out) {
                            std::vector<std::uint16_t> values(n);
                            for (std::size_t i = 0; i < n; ++i)
                                values[i] = encode(float16, SyntheticModel::normWeight(name, i));
                            out.write(reinterpret_cast<const char*>(values.data()),
                                      static_cast<std::streamsize>(n * 2));
                        }});
    }

    const SyntheticModel& m_;
    std::string scaleType_;
};

void writeSafetensors(const std::filesystem::path& path, const std::vector<const Tensor*>& tensors)
{
    nlohmann::json header = {{"__metadata__", {{"format", "mlx"}}}};
    std::size_t offset = 0;
    for (const Tensor* t : tensors) {
        // Offsets count from the end of the header, and the tensors lie end to end. The JSON
        // object sorts its keys, but the offsets follow the list, so the data loop below must go
        // through it in the same order.
        header[t->name] = {{"dtype", t->dtype}, {"shape", t->shape}, {"data_offsets", {offset, offset + t->bytes}}};
        offset += t->bytes;
    }
    std::string text = header.dump();
    // Spaces are valid after the JSON and make the data start at a multiple of 8: 61 characters
    // get 3 more, while 64 get none thanks to the outer remainder.
    text.append((8 - text.size() % 8) % 8, ' ');
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::uint64_t length = text.size();
    // Shifting out single bytes gives little-endian order on any host.
    for (int i = 0; i < 8; ++i)
        out.put(static_cast<char>((length >> (8 * i)) & 0xff));
    out << text;
    for (const Tensor* t : tensors)
        t->write(out);
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

std::uint32_t SyntheticModel::codeWord(const std::string& prefix, std::size_t i)
{
    // The upper half of the mixed value serves as eight 4-bit codes at once.
    return static_cast<std::uint32_t>(value(prefix + ".weight", i) >> 32);
}

// Scales of four significant bits times biases of 6.5 or 7.5 scales stay exact in bfloat16.
// The half-step biases and the odd numerators of the norm weights keep the first layer's
// inputs off exact rounding ties of the int8 activations (a quotient of odd numbers times
// 127 is never a half), so float32 and float64 round them alike.
float SyntheticModel::scale(const std::string& prefix, std::size_t g, std::size_t cols, float gain)
{
    // The factor runs from 1 to 1.875 in eighths: a remainder of 3 gives 11 / 8 = 1.375 times the
    // base.
    return baseScale(cols, gain) * static_cast<float>(8 + value(prefix + ".scales", g) % 8) / 8.0f;
}

float SyntheticModel::bias(const std::string& prefix, std::size_t g, std::size_t cols, float gain)
{
    // In units of a sixteenth of the base scale, the largest magnitude is 15 * 15 = 225, which
    // fits the eight significant bits of bfloat16.
    return -scale(prefix, g, cols, gain) * (6.5f + static_cast<float>(value(prefix + ".biases", g) % 2));
}

float SyntheticModel::normWeight(const std::string& name, std::size_t i)
{
    // The numerator is odd and runs from -15 to 15, so the weights lie between 113/128 and 143/128
    // and are never exactly 1.
    return 1.0f + (2.0f * static_cast<float>(value(name, i) % 16) - 15.0f) / 128.0f;
}

// Small in everything but the vocabulary: two heads of 32 make up the hidden size of 64, which is
// exactly one quantization group per row.
SyntheticModel SyntheticModel::withQwen3Vocabulary()
{
    return {.hiddenSize = 64,
            .layers = 1,
            .heads = 2,
            .keyValueHeads = 1,
            .headDim = 32,
            .intermediateSize = 128,
            .vocabularySize = 151936,
            .endOfSequenceIds = {151645}};
}

// Full size: the embedding's codes alone take 151936 * 2048 / 2 bytes, about 148 MiB, so writing
// it needs time and disk space.
SyntheticModel SyntheticModel::qwen3_1_7B()
{
    return {.hiddenSize = 2048,
            .layers = 28,
            .heads = 16,
            .keyValueHeads = 8,
            .headDim = 128,
            .intermediateSize = 6144,
            .vocabularySize = 151936,
            .maxPositions = 40960};
}

void SyntheticModel::write(const std::filesystem::path& folder) const
{
    std::filesystem::create_directories(folder);
    nlohmann::json config = {
        {"model_type", "qwen3"},
        {"architectures", {"Qwen3ForCausalLM"}},
        {"hidden_size", hiddenSize},
        {"num_hidden_layers", layers},
        {"num_attention_heads", heads},
        {"num_key_value_heads", keyValueHeads},
        {"head_dim", headDim},
        {"intermediate_size", intermediateSize},
        {"vocab_size", vocabularySize},
        {"max_position_embeddings", maxPositions},
        {"rms_norm_eps", 1e-6},
        {"rope_theta", ropeTheta},
        {"rope_scaling", nullptr},
        {"tie_word_embeddings", tiedEmbeddings},
        {"eos_token_id", endOfSequenceIds},
        {"quantization", {{"group_size", groupSize}, {"bits", 4}}},
    };
    std::ofstream(folder / "config.json") << config.dump(2);

    // The lists below hold pointers into this vector, so it must stay unchanged until the last
    // file is written.
    const std::vector<Tensor> all = Writer(*this).tensors();
    if (shards <= 1) {
        std::vector<const Tensor*> list;
        for (const Tensor& t : all)
            list.push_back(&t);
        writeSafetensors(folder / "model.safetensors", list);
        return;
    }
    nlohmann::json map = nlohmann::json::object();
    for (int s = 0; s < shards; ++s) {
        const std::string name =
            "model-0000" + std::to_string(s + 1) + "-of-0000" + std::to_string(shards) + ".safetensors";
        std::vector<const Tensor*> list;
        // Deals the tensors out in turn: with 3 shards the first file gets tensors 0, 3, 6 and so
        // on, so the codes, scales and biases of one matrix land in three files and loading has to
        // join them by name.
        for (std::size_t i = static_cast<std::size_t>(s); i < all.size(); i += static_cast<std::size_t>(shards)) {
            list.push_back(&all[i]);
            map[all[i].name] = name;
        }
        writeSafetensors(folder / name, list);
    }
    // Comes last because the loop fills the map; once present, it makes TensorFiles read the
    // shards.
    std::ofstream(folder / "model.safetensors.index.json") << nlohmann::json({{"metadata", {}}, {"weight_map", map}});
}

} // namespace LanguageModel
