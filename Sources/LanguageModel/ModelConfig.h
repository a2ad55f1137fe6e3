#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

namespace LanguageModel {

// What `config.json` of a Qwen3 model says about the network: dimensions, norm epsilon,
// rotary base, tied embeddings, end-of-sequence ids and the 4-bit group quantisation
// this runtime executes. Throws ModelError for a file that is not such a model.
struct ModelConfig {
    std::size_t hiddenSize = 0;
    std::size_t layerCount = 0;
    std::size_t headCount = 0;
    std::size_t keyValueHeadCount = 0;
    std::size_t headDim = 0;
    std::size_t intermediateSize = 0;
    std::size_t vocabularySize = 0;
    std::size_t maxPositions = 0;
    float rmsNormEps = 1e-6f;
    double ropeTheta = 1e6;
    bool tieWordEmbeddings = true;
    std::vector<int> endOfSequenceIds;

    static ModelConfig read(const std::filesystem::path& file);
    static ModelConfig parse(std::string_view json);
};

} // namespace LanguageModel
