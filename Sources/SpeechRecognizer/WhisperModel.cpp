/*
 * Builds the weights of a model from an opened file and refuses a file that does not fit. The
 * constructor checks the hyper-parameters first, because the expected tensor shapes are computed
 * from them, and then has Loader fetch each tensor by name. Loader notes the names it has handed
 * out, so that a final pass can reject tensors nobody asked for. A failed check throws from the
 * constructor, so no half-loaded model is ever left behind.
 */
#include "SpeechRecognizer/WhisperModel.h"

#include "SpeechRecognizer/SpeechRecognizerError.h"
#include "TensorKernels/Quantization.h"

#include <set>

namespace SpeechRecognizer {

using namespace TensorKernels;

namespace {

constexpr int windowPositions = 1500;
// The decoder allocates two caches of textContext * width floats per layer, so this bounds what a
// file can make it reserve.
constexpr int maxTextContext = 4096;

// The text in what ends up after a colon and before a full stop, so it has to read as a clause
// without its own punctuation.
void require(bool condition, const std::string& path, const std::string& what)
{
    if (!condition)
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::damagedModel,
                                    "The speech model file " + path + " is not usable: " + what + ".", path);
}

} // namespace

class WhisperModel::Loader {
public:
    explicit Loader(const ModelFile& file) : file_(file) {}

    const TensorRecord& record(const std::string& name)
    {
        const auto found = file_.tensors().find(name);
        // This has to come before found is dereferenced below.
        require(found != file_.tensors().end(), file_.path(), "the tensor " + name + " is missing");
        // Every lookup goes through here, which is what makes requireAllUsed complete.
        used_.insert(name);
        return found->second;
    }

    // Small tensors (biases, norms, positions) become floats of a known count.
    std::vector<float> floats(const std::string& name, std::size_t count)
    {
        const TensorRecord& r = record(name);
        // The count is checked before the conversion, which is then asked for exactly as many
        // values as the tensor holds.
        require(r.elements() == count, file_.path(),
                "the tensor " + name + " has " + std::to_string(r.elements()) + " values instead of "
                    + std::to_string(count));
        std::vector<float> values(count);
        Quantization::dequantize(r.type, r.data, values.data(), count);
        return values;
    }

    // A weight matrix whose trailing axes are flattened into its columns (conv kernels).
    WeightMatrix matrix(const std::string& name, std::size_t rows, std::size_t cols)
    {
        const TensorRecord& r = record(name);
        // Only the first axis and the total are compared, so a kernel of 64 x 80 x 3 passes as 64
        // rows of 240 columns, with 15360 elements.
        require(r.shape.front() == rows && r.elements() == rows * cols, file_.path(),
                "the tensor " + name + " has the wrong shape");
        // A block-quantised type can store only whole blocks per row; a row size of zero is taken
        // as the sign that cols does not fit.
        require(WeightTypeInfo::rowBytes(r.type, cols) != 0, file_.path(),
                "the rows of " + name + " are not whole blocks of type " + WeightTypeInfo::name(r.type));
        // The data is passed on in the file's own type, without conversion to floats.
        return WeightMatrix{r.type, r.data, rows, cols};
    }

    // Without a bias the field stays empty, and a bias tensor that the file holds all the same is
    // later refused by requireAllUsed.
    LinearWeights linear(const std::string& prefix, std::size_t out, std::size_t in, bool hasBias)
    {
        LinearWeights l;
        l.weight = matrix(prefix + ".weight", out, in);
        if (hasBias)
            l.bias = floats(prefix + ".bias", out);
        return l;
    }

    LayerNormWeights norm(const std::string& prefix, std::size_t width)
    {
        return {floats(prefix + ".weight", width), floats(prefix + ".bias", width)};
    }

    // The norm has its own name because it is a sibling of the attention, not a child:
    // encoder.blocks.0.attn_ln beside encoder.blocks.0.attn.query.
    AttentionWeights attention(const std::string& prefix, const std::string& normName, std::size_t width)
    {
        AttentionWeights a;
        a.norm = norm(normName, width);
        a.query = linear(prefix + ".query", width, width, true);
        // Whisper's key projection has no bias, unlike the other three.
        a.key = linear(prefix + ".key", width, width, false);
        a.value = linear(prefix + ".value", width, width, true);
        a.out = linear(prefix + ".out", width, width, true);
        return a;
    }

    TransformerBlock block(const std::string& prefix, std::size_t width, bool cross)
    {
        TransformerBlock b;
        b.selfAttention = attention(prefix + ".attn", prefix + ".attn_ln", width);
        // Encoder blocks leave crossAttention default-constructed, so it must not be used there.
        if (cross)
            b.crossAttention = attention(prefix + ".cross_attn", prefix + ".cross_attn_ln", width);
        b.mlpNorm = norm(prefix + ".mlp_ln", width);
        b.mlpUp = linear(prefix + ".mlp.0", 4 * width, width, true);
        b.mlpDown = linear(prefix + ".mlp.2", width, 4 * width, true);
        return b;
    }

    // Call this after the last tensor has been loaded; earlier, it would report tensors that are
    // still to come as unexpected.
    void requireAllUsed() const
    {
        for (const auto& [name, record] : file_.tensors())
            require(used_.count(name) == 1, file_.path(), "it holds the unexpected tensor " + name);
    }

private:
    const ModelFile& file_;
    std::set<std::string> used_;
};

// The model keeps a share of the file's mapping because its weight matrices are built directly on
// the tensor data.
WhisperModel::WhisperModel(const ModelFile& file)
    : mapping_(file.mapping()),
      hyper_(file.hyperParameters()),
      melFilters_(file.melFilters()),
      vocabulary_(file.vocabulary())
{
    const std::string& path = file.path();
    // The result is optional, so the check below must come before it is dereferenced.
    const auto special = Tokenizers::WhisperSpecialTokens::forVocabularySize(hyper_.vocabularySize);
    require(special.has_value() && hyper_.vocabularySize >= 51865, path,
            "only multilingual models are supported, and its vocabulary size " + std::to_string(hyper_.vocabularySize)
                + " is not one of them");
    special_ = *special;
    require(hyper_.audioContext == windowPositions, path, "its audio context is not 1500 positions");
    require(hyper_.textContext <= maxTextContext, path, "its text context is too large");
    // A single width is used for all tensors below, and the decoder's cross-attention takes the
    // encoder's output rows as they are.
    require(hyper_.audioState == hyper_.textState, path, "its encoder and decoder widths differ");
    // Attention splits each row evenly among the heads: 64 with 2 heads gives 32 each, while 3
    // heads would leave a remainder.
    require(hyper_.audioState % hyper_.audioHeads == 0 && hyper_.textState % hyper_.textHeads == 0, path,
            "its width is not a multiple of its head count");
    require(hyper_.melBins == 80 || hyper_.melBins == 128, path, "it uses neither 80 nor 128 mel bins");
    require(file.melFilterBins() == hyper_.melBins, path, "its mel filters do not match its mel bins");
    // Converters that also list the control tokens are read; the ids from endOfText on are
    // the control tokens' whatever their listed names.
    if (vocabulary_.size() > static_cast<std::size_t>(special_.endOfText))
        vocabulary_.resize(static_cast<std::size_t>(special_.endOfText));

    const auto width = static_cast<std::size_t>(hyper_.audioState);
    const auto mels = static_cast<std::size_t>(hyper_.melBins);
    Loader loader(file);
    // The kernels span 3 steps, so with 80 mel bins a row has 240 columns, the same layout that
    // the encoder unfolds its input into.
    conv1 = loader.linear("encoder.conv1", width, mels * 3, true);
    conv2 = loader.linear("encoder.conv2", width, width * 3, true);
    audioPositions = loader.floats("encoder.positional_embedding", windowPositions * width);
    for (int i = 0; i < hyper_.audioLayers; ++i)
        encoderBlocks.push_back(loader.block("encoder.blocks." + std::to_string(i), width, false));
    encoderNorm = loader.norm("encoder.ln_post", width);

    // The embedding stays in its stored type: the decoder dequantizes single rows to embed tokens
    // and multiplies by the whole matrix to get logits.
    tokenEmbedding =
        loader.matrix("decoder.token_embedding.weight", static_cast<std::size_t>(hyper_.vocabularySize), width);
    textPositions = loader.floats("decoder.positional_embedding", static_cast<std::size_t>(hyper_.textContext) * width);
    for (int i = 0; i < hyper_.textLayers; ++i)
        decoderBlocks.push_back(loader.block("decoder.blocks." + std::to_string(i), width, true));
    decoderNorm = loader.norm("decoder.ln", width);
    loader.requireAllUsed();
}

} // namespace SpeechRecognizer
