#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace LanguageModel {

// A Qwen3 model folder of any size with deterministic pseudo-random weights in the MLX
// 4-bit layout (config.json and safetensors): small ones for the tests, ones with the real
// dimensions for the benchmarks. Tests/LanguageModel/qwen3_reference.py builds the very same
// weights to produce the golden values. Every scale, bias and norm weight is exact in both
// bfloat16 and binary16, so the scale type changes the file, not the model.
struct SyntheticModel {
    std::size_t hiddenSize = 128;
    std::size_t layers = 2;
    std::size_t heads = 4;
    std::size_t keyValueHeads = 2;
    std::size_t headDim = 64;
    std::size_t intermediateSize = 192;
    std::size_t vocabularySize = 320;
    std::size_t maxPositions = 4096;
    double ropeTheta = 1e6;
    std::vector<int> endOfSequenceIds = {2};
    bool float16Scales = false; // bfloat16 otherwise
    bool tiedEmbeddings = true;
    int shards = 1; // more than one writes an index as well

    // A one-layer model as small as the Qwen3 tokenizer's vocabulary allows, for tests that
    // run it with the real tokenizer.
    static SyntheticModel withQwen3Vocabulary();
    // The dimensions of Qwen3-1.7B, for the benchmarks.
    static SyntheticModel qwen3_1_7B();

    void write(const std::filesystem::path& folder) const; // throws std::runtime_error

    // The packed word i of the codes of the named matrix (prefix without ".weight").
    static std::uint32_t codeWord(const std::string& prefix, std::size_t i);
    // The scale and the bias of group g (counted over the whole matrix) of a matrix with
    // `cols` inputs; `gain` 4 for the embedding, 1 otherwise.
    static float scale(const std::string& prefix, std::size_t g, std::size_t cols, float gain);
    static float bias(const std::string& prefix, std::size_t g, std::size_t cols, float gain);
    // Element i of a norm weight vector.
    static float normWeight(const std::string& name, std::size_t i);
};

} // namespace LanguageModel
