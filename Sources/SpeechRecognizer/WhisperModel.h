#pragma once

#include "SpeechRecognizer/ModelFile.h"
#include "TensorKernels/LayerNormWeights.h"
#include "TensorKernels/LinearWeights.h"
#include "TensorKernels/WeightMatrix.h"
#include "Tokenizers/WhisperSpecialTokens.h"

#include <memory>
#include <string>
#include <vector>

namespace SpeechRecognizer {

struct AttentionWeights {
    TensorKernels::LayerNormWeights norm;
    TensorKernels::LinearWeights query;
    TensorKernels::LinearWeights key;
    TensorKernels::LinearWeights value;
    TensorKernels::LinearWeights out;
};

struct TransformerBlock {
    AttentionWeights selfAttention;
    AttentionWeights crossAttention; // decoder blocks only
    TensorKernels::LayerNormWeights mlpNorm;
    TensorKernels::LinearWeights mlpUp;
    TensorKernels::LinearWeights mlpDown;
};

// The weights of one Whisper model, checked name by name and shape by shape against its
// hyper-parameters. Immutable after loading: every recognition shares it read-only.
class WhisperModel {
public:
    explicit WhisperModel(const ModelFile& file); // throws SpeechRecognizerError

    const HyperParameters& hyper() const { return hyper_; }
    const Tokenizers::WhisperSpecialTokens& specialTokens() const { return special_; }
    const std::vector<float>& melFilters() const { return melFilters_; }
    const std::vector<std::string>& vocabulary() const { return vocabulary_; }

    TensorKernels::LinearWeights conv1; // [width x melBins*3]
    TensorKernels::LinearWeights conv2; // [width x width*3]
    std::vector<float> audioPositions;  // [audioContext x width]
    std::vector<TransformerBlock> encoderBlocks;
    TensorKernels::LayerNormWeights encoderNorm;

    TensorKernels::WeightMatrix tokenEmbedding; // [vocabulary x width], also the output projection
    std::vector<float> textPositions;           // [textContext x width]
    std::vector<TransformerBlock> decoderBlocks;
    TensorKernels::LayerNormWeights decoderNorm;

private:
    class Loader;

    std::shared_ptr<const TensorKernels::MappedFile> mapping_;
    HyperParameters hyper_;
    Tokenizers::WhisperSpecialTokens special_;
    std::vector<float> melFilters_;
    std::vector<std::string> vocabulary_;
};

} // namespace SpeechRecognizer
