/*
 * Turns the JSON text of a model configuration into a checked ModelConfig. read() loads the file
 * and passes its text to parse(), which first refuses other model types, scaled rotary embeddings
 * and other quantisations, then reads the fields one by one. The small helpers each check a single
 * key and end in fail(), which throws. Rules that tie several fields together are tested last,
 * when all of them are known.
 */
#include "LanguageModel/ModelConfig.h"

#include "LanguageModel/ModelError.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>

namespace LanguageModel {

namespace {

constexpr std::size_t quantisationGroup = 64;
constexpr int quantisationBits = 4;

// Takes a clause without a full stop, as it is set into a sentence that the user may see.
[[noreturn]] void fail(const std::string& what)
{
    throw ModelError("The language model's configuration is not usable: " + what + ".");
}

// The key is required here. Negative numbers, fractions, null and zero are refused, so callers may
// divide by the result.
std::size_t count(const nlohmann::json& config, const char* key, std::size_t largest)
{
    const auto value = config.find(key);
    if (value == config.end())
        fail(std::string("it lacks ") + key);
    if (!value->is_number_unsigned() || value->get<std::uint64_t>() == 0 || value->get<std::uint64_t>() > largest)
        fail(std::string(key) + " is not a whole number from 1 to " + std::to_string(largest));
    return static_cast<std::size_t>(value->get<std::uint64_t>());
}

// A missing key and null both give the fallback, which is returned without a range check; a zero
// in the file is still refused by count().
std::size_t countOr(const nlohmann::json& config, const char* key, std::size_t largest, std::size_t fallback)
{
    const auto value = config.find(key);
    return value == config.end() || value->is_null() ? fallback : count(config, key, largest);
}

// Only a missing key gives the fallback; null is not a number and fails.
double positive(const nlohmann::json& config, const char* key, double fallback)
{
    const auto value = config.find(key);
    if (value == config.end())
        return fallback;
    if (!value->is_number() || !(value->get<double>() > 0.0))
        fail(std::string(key) + " is not a positive number");
    return value->get<double>();
}

// A missing or null entry gives an empty list. A single id is wrapped in an array so that one loop
// handles both forms, and the limit of 2^30 keeps the cast to int in range.
std::vector<int> readEndOfSequenceIds(const nlohmann::json& config)
{
    const auto value = config.find("eos_token_id");
    if (value == config.end() || value->is_null())
        return {};
    const nlohmann::json list = value->is_array() ? *value : nlohmann::json::array({*value});
    std::vector<int> ids;
    for (const auto& id : list) {
        if (!id.is_number_unsigned() || id.get<std::uint64_t>() > 1u << 30)
            fail("eos_token_id is not a token id or a list of them");
        ids.push_back(static_cast<int>(id.get<std::uint64_t>()));
    }
    return ids;
}

void requireQuantisation(const nlohmann::json& config)
{
    const auto quantization = config.find("quantization");
    if (quantization == config.end() || !quantization->is_object())
        fail("its weights are not quantised, and this runtime runs 4-bit weights only");
    const auto group = quantization->find("group_size");
    const auto bits = quantization->find("bits");
    // Presence is tested first, because && then stops before an end iterator is dereferenced.
    const bool supported = group != quantization->end() && bits != quantization->end() && group->is_number_unsigned()
                           && bits->is_number_unsigned() && group->get<std::uint64_t>() == quantisationGroup
                           && bits->get<std::uint64_t>() == quantisationBits;
    if (!supported)
        fail("its weights are not quantised to 4 bits in groups of 64, the only form this runtime runs");
}

} // namespace

ModelConfig ModelConfig::read(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ModelError("The language model's configuration " + file.string() + " cannot be read.");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(text);
}

ModelConfig ModelConfig::parse(std::string_view json)
{
    // The final false turns parser exceptions off: bad text comes back as a discarded value and is
    // reported as a ModelError like the other failures.
    const nlohmann::json config = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (config.is_discarded() || !config.is_object())
        fail("it is not a JSON object");
    // A model_type that is not a string compares unequal and is refused as well.
    const auto type = config.find("model_type");
    if (type == config.end() || *type != "qwen3")
        fail("it does not describe a Qwen3 model");
    const auto scaling = config.find("rope_scaling");
    if (scaling != config.end() && !scaling->is_null())
        fail("it scales the rotary embedding, which this runtime does not do");
    requireQuantisation(config);

    ModelConfig c;
    c.hiddenSize = count(config, "hidden_size", 1 << 16);
    c.layerCount = count(config, "num_hidden_layers", 1024);
    c.headCount = count(config, "num_attention_heads", 1024);
    c.keyValueHeadCount = countOr(config, "num_key_value_heads", 1024, c.headCount);
    // headCount has to be read before this, since the fallback divides by it: 1024 hidden values
    // and 16 heads give 64.
    c.headDim = countOr(config, "head_dim", 1 << 12, c.hiddenSize / c.headCount);
    c.intermediateSize = count(config, "intermediate_size", 1 << 18);
    c.vocabularySize = count(config, "vocab_size", 1 << 22);
    c.maxPositions = count(config, "max_position_embeddings", 1 << 24);
    c.rmsNormEps = static_cast<float>(positive(config, "rms_norm_eps", 1e-6));
    c.ropeTheta = positive(config, "rope_theta", 1e6);
    const auto tied = config.find("tie_word_embeddings");
    if (tied != config.end() && !tied->is_boolean())
        fail("tie_word_embeddings is not true or false");
    // A missing entry means tied embeddings; null is refused above, as it is not a boolean.
    c.tieWordEmbeddings = tied == config.end() || tied->get<bool>();
    c.endOfSequenceIds = readEndOfSequenceIds(config);

    // The attention step gives each key/value head headCount / keyValueHeadCount query heads. 16
    // and 8 make groups of 2, while 16 and 6 would leave heads over.
    if (c.headCount % c.keyValueHeadCount != 0)
        fail("the attention heads do not divide into the key/value heads");
    // Rotary embedding turns the values of a head in pairs.
    if (c.headDim % 2 != 0)
        fail("head_dim is odd");
    // These are the input widths of the layer's projections, so each matrix row must consist of
    // whole groups: 16 heads of 128 make 2048 values, or 32 groups. The key/value width is only
    // ever an output there and is not tested.
    for (const std::size_t width : {c.hiddenSize, c.intermediateSize, c.headCount * c.headDim})
        if (width % quantisationGroup != 0)
            fail("a layer width is not a multiple of the quantisation group of 64");
    return c;
}

} // namespace LanguageModel
