/*
 * Turns the mapped tensors of a model folder into the matrices and float vectors of a decoder. The
 * configuration comes first, because its sizes give the shape each lookup must match; then the
 * files are mapped, and a Loader that lives only during construction finds the tensors by name.
 * Matrices keep pointers into the mapping, while vectors are decoded into memory of their own. A
 * failed lookup throws out of the constructor, so no half-loaded object is left. Tensors the
 * loader does not ask for are ignored.
 */
#include "LanguageModel/ModelWeights.h"

#include "LanguageModel/ModelError.h"
#include "LanguageModel/TensorFiles.h"
#include "TensorKernels/BFloat16.h"
#include "TensorKernels/Half.h"

#include <cstring>

namespace LanguageModel {

using TensorKernels::GroupQuantizedMatrix;

// Borrows the TensorFiles it is given, so it must not outlive them.
class ModelWeights::Loader {
public:
    Loader(const TensorFiles& files) : files_(files) {}

    [[noreturn]] static void fail(const std::string& what)
    {
        throw ModelError("The language model's weights are not usable: " + what + ".");
    }

    // Insists on the exact shape, so callers can index the bytes by the configuration's sizes. The
    // reference is to the entry held by TensorFiles, not to a copy.
    const TensorView& tensor(const std::string& name, const std::vector<std::size_t>& shape) const
    {
        const TensorView* view = files_.find(name);
        if (!view)
            fail("tensor " + name + " is missing");
        if (view->shape != shape)
            fail("tensor " + name + " has the wrong shape");
        return *view;
    }

    GroupQuantizedMatrix matrix(const std::string& prefix, std::size_t rows, std::size_t cols) const
    {
        const std::size_t groups = cols / GroupQuantizedMatrix::groupSize;
        // Eight 4-bit codes fill one 32-bit word, so a row of 2048 columns takes 256 words.
        const TensorView& codes = tensor(prefix + ".weight", {rows, cols / 8});
        const TensorView& scales = tensor(prefix + ".scales", {rows, groups});
        const TensorView& biases = tensor(prefix + ".biases", {rows, groups});
        if (codes.dtype != "U32")
            fail("tensor " + prefix + ".weight is not 4-bit codes in 32-bit words");
        // Both types are two bytes wide, so a size check cannot tell them apart, and the matrix
        // has a single scaleType for its scales and biases.
        if (scales.dtype != biases.dtype || (scales.dtype != "BF16" && scales.dtype != "F16"))
            fail("the scales and biases of " + prefix + " are not both bfloat16 or both float16");
        GroupQuantizedMatrix m;
        m.codes = codes.data;
        m.scales = scales.data;
        m.biases = biases.data;
        m.scaleType =
            scales.dtype == "BF16" ? GroupQuantizedMatrix::ScaleType::BF16 : GroupQuantizedMatrix::ScaleType::F16;
        m.rows = rows;
        m.cols = cols;
        return m;
    }

    std::vector<float> vector(const std::string& name, std::size_t n) const
    {
        const TensorView& view = tensor(name, {n});
        if (view.dtype != "F32" && view.dtype != "BF16" && view.dtype != "F16")
            fail("tensor " + name + " is not in a float type");
        std::vector<float> values(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (view.dtype == "F32") {
                // Copied bytewise because the data may not be aligned; element 3 begins at byte 12
                // in F32 and at byte 6 in the two-byte types.
                std::memcpy(&values[i], view.data + 4 * i, 4);
                continue;
            }
            std::uint16_t bits;
            std::memcpy(&bits, view.data + 2 * i, 2);
            values[i] =
                view.dtype == "BF16" ? TensorKernels::BFloat16::toFloat(bits) : TensorKernels::Half::toFloat(bits);
        }
        return values;
    }

    DecoderLayer layer(const ModelConfig& c, std::size_t index) const
    {
        const std::string prefix = "model.layers." + std::to_string(index) + ".";
        // With 16 query heads, 8 key-value heads and a headDim of 128, the query is 2048 wide, the
        // key and the value 1024 each.
        const std::size_t queryWidth = c.headCount * c.headDim;
        const std::size_t keyValueWidth = c.keyValueHeadCount * c.headDim;
        DecoderLayer l;
        l.inputNorm = vector(prefix + "input_layernorm.weight", c.hiddenSize);
        // Rows are the output width and columns the input width, which is why o_proj and down_proj
        // take their sizes the other way round.
        l.query = matrix(prefix + "self_attn.q_proj", queryWidth, c.hiddenSize);
        l.key = matrix(prefix + "self_attn.k_proj", keyValueWidth, c.hiddenSize);
        l.value = matrix(prefix + "self_attn.v_proj", keyValueWidth, c.hiddenSize);
        // One weight per position within a head, not per position of the whole query or key.
        l.queryNorm = vector(prefix + "self_attn.q_norm.weight", c.headDim);
        l.keyNorm = vector(prefix + "self_attn.k_norm.weight", c.headDim);
        l.output = matrix(prefix + "self_attn.o_proj", c.hiddenSize, queryWidth);
        l.postAttentionNorm = vector(prefix + "post_attention_layernorm.weight", c.hiddenSize);
        l.gate = matrix(prefix + "mlp.gate_proj", c.intermediateSize, c.hiddenSize);
        l.up = matrix(prefix + "mlp.up_proj", c.intermediateSize, c.hiddenSize);
        l.down = matrix(prefix + "mlp.down_proj", c.hiddenSize, c.intermediateSize);
        return l;
    }

private:
    const TensorFiles& files_;
};

ModelWeights::ModelWeights(const std::filesystem::path& folder)
    : config_(ModelConfig::read(folder / "config.json")), files_(std::make_unique<const TensorFiles>(folder))
{
    const Loader loader(*files_);
    embedding = loader.matrix("model.embed_tokens", config_.vocabularySize, config_.hiddenSize);
    for (std::size_t i = 0; i < config_.layerCount; ++i)
        layers.push_back(loader.layer(config_, i));
    finalNorm = loader.vector("model.norm.weight", config_.hiddenSize);
    // When tied, the copy points at the same mapped bytes, and an lm_head in the files is not
    // looked up.
    outputHead =
        config_.tieWordEmbeddings ? embedding : loader.matrix("lm_head", config_.vocabularySize, config_.hiddenSize);
}

// Defined here because deleting through the unique_ptr needs the complete TensorFiles, which the
// header only declares.
ModelWeights::~ModelWeights() = default;

} // namespace LanguageModel
