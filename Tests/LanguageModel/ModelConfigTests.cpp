/*
 * Checks how a model's JSON configuration becomes a ModelConfig, and which configurations are
 * refused. Both tests start from the one accepted configuration that qwen3() builds, change a copy
 * of it and hand the text to ModelConfig::parse. Refusals have to arrive as ModelError with a
 * message that names the cause.
 */
#include "LanguageModel/ModelConfig.h"
#include "LanguageModel/ModelError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace LanguageModel {

namespace {

// The configuration of the published 4-bit Qwen3-1.7B, as far as the runtime reads it.
nlohmann::json qwen3()
{
    return {
        {"model_type", "qwen3"},       {"hidden_size", 2048},      {"num_hidden_layers", 28},
        {"num_attention_heads", 16},   {"num_key_value_heads", 8}, {"head_dim", 128},
        {"intermediate_size", 6144},   {"vocab_size", 151936},     {"max_position_embeddings", 40960},
        {"rms_norm_eps", 1e-6},        {"rope_theta", 1000000},    {"rope_scaling", nullptr},
        {"tie_word_embeddings", true}, {"eos_token_id", 151645},   {"quantization", {{"group_size", 64}, {"bits", 4}}},
    };
}

} // namespace

TEST(ModelConfig, ReadsTheQwen3Configuration)
{
    const ModelConfig c = ModelConfig::parse(qwen3().dump());
    EXPECT_EQ(c.hiddenSize, 2048u);
    EXPECT_EQ(c.layerCount, 28u);
    EXPECT_EQ(c.headCount, 16u);
    EXPECT_EQ(c.keyValueHeadCount, 8u);
    EXPECT_EQ(c.headDim, 128u);
    EXPECT_EQ(c.intermediateSize, 6144u);
    EXPECT_EQ(c.vocabularySize, 151936u);
    EXPECT_EQ(c.maxPositions, 40960u);
    // The parsed value is a float, which cannot hold 1e-6 exactly, so the comparison allows for
    // rounding.
    EXPECT_FLOAT_EQ(c.rmsNormEps, 1e-6f);
    EXPECT_EQ(c.ropeTheta, 1e6);
    EXPECT_TRUE(c.tieWordEmbeddings);
    // A single number in the JSON still becomes a list, here of one id.
    EXPECT_EQ(c.endOfSequenceIds, std::vector<int>{151645});

    // Optional fields left out fall back on others: the key-value heads take the head count of 16,
    // and the head width becomes 2048 / 16 = 128. Tied embeddings default to true, and a list of
    // end tokens keeps its order.
    nlohmann::json sparse = qwen3();
    sparse.erase("num_key_value_heads");
    sparse.erase("head_dim");
    sparse.erase("tie_word_embeddings");
    sparse["eos_token_id"] = {151645, 151643};
    const ModelConfig defaults = ModelConfig::parse(sparse.dump());
    EXPECT_EQ(defaults.keyValueHeadCount, 16u);
    EXPECT_EQ(defaults.headDim, 128u);
    EXPECT_TRUE(defaults.tieWordEmbeddings);
    EXPECT_EQ(defaults.endOfSequenceIds, (std::vector<int>{151645, 151643}));
}

TEST(ModelConfig, RefusesWhatTheRuntimeCannotRun)
{
    // Each case spoils one thing in a valid configuration, and its reason is a fragment of the
    // expected message. The numbers just miss a rule: 16 heads do not divide by 5, and 6100 leaves
    // 20 over after 95 groups of 64, where the valid 6144 is exactly 96 groups.
    const struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> edit;
        const char* reason;
    } cases[] = {
        {"not a model", [](nlohmann::json& j) { j = nlohmann::json::array(); }, "not a JSON object"},
        {"another family", [](nlohmann::json& j) { j["model_type"] = "llama"; }, "not describe a Qwen3"},
        {"unquantised", [](nlohmann::json& j) { j.erase("quantization"); }, "not quantised"},
        {"8-bit", [](nlohmann::json& j) { j["quantization"]["bits"] = 8; }, "4 bits in groups of 64"},
        {"groups of 128", [](nlohmann::json& j) { j["quantization"]["group_size"] = 128; }, "groups of 64"},
        {"scaled rotary",
         [](nlohmann::json& j) {
             // The doubled braces make an object with the key "type"; single braces would make a
             // list of two strings.
             j["rope_scaling"] = {{"type", "yarn"}};
         },
         "scales the rotary"},
        {"missing width", [](nlohmann::json& j) { j.erase("hidden_size"); }, "lacks hidden_size"},
        {"zero layers", [](nlohmann::json& j) { j["num_hidden_layers"] = 0; }, "num_hidden_layers is not"},
        {"negative heads", [](nlohmann::json& j) { j["num_attention_heads"] = -16; }, "num_attention_heads is not"},
        {"text width", [](nlohmann::json& j) { j["hidden_size"] = "2048"; }, "hidden_size is not"},
        {"uneven groups", [](nlohmann::json& j) { j["num_key_value_heads"] = 5; }, "do not divide"},
        {"odd head width", [](nlohmann::json& j) { j["head_dim"] = 127; }, "head_dim is odd"},
        {"width off the groups", [](nlohmann::json& j) { j["intermediate_size"] = 6100; }, "multiple of the"},
        {"bad end token", [](nlohmann::json& j) { j["eos_token_id"] = "<|im_end|>"; }, "eos_token_id"},
        {"zero epsilon", [](nlohmann::json& j) { j["rms_norm_eps"] = 0; }, "rms_norm_eps is not"},
    };
    for (const Case& c : cases) {
        // A fresh configuration for each case keeps one edit from hiding behind an earlier one.
        nlohmann::json config = qwen3();
        c.edit(config);
        try {
            // Only ModelError is caught below, so a JSON library exception that escaped the parser
            // would fail the test.
            ModelConfig::parse(config.dump());
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const ModelError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.name << ": " << error.what();
        }
    }
    // The closing brace is missing, so this covers text that cannot be parsed at all, which the
    // edits above cannot produce.
    EXPECT_THROW(ModelConfig::parse("{\"model_type\": \"qwen3\""), ModelError);
}

} // namespace LanguageModel
