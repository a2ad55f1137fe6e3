#pragma once

#include "LanguageModel/DecoderLayer.h"
#include "LanguageModel/ModelConfig.h"
#include "TensorKernels/GroupQuantizedMatrix.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace LanguageModel {

class TensorFiles;

// The configuration and weights of a Qwen3 model folder in the MLX 4-bit layout, every
// tensor checked by name, dtype and shape against the configuration. The matrices point
// into the mapped files; immutable after loading, so any number of generations share it.
// Throws ModelError.
class ModelWeights {
public:
    explicit ModelWeights(const std::filesystem::path& folder);
    ~ModelWeights();

    const ModelConfig& config() const { return config_; }
    const TensorFiles& files() const { return *files_; }

    TensorKernels::GroupQuantizedMatrix embedding; // [vocabulary x hidden]
    std::vector<DecoderLayer> layers;
    std::vector<float> finalNorm;                   // [hidden]
    TensorKernels::GroupQuantizedMatrix outputHead; // [vocabulary x hidden]; the embedding when tied

private:
    class Loader;

    ModelConfig config_;
    std::unique_ptr<const TensorFiles> files_;
};

} // namespace LanguageModel
