#pragma once

#include "SpeechRecognizer/ModelFile.h"
#include "TensorKernels/WeightMatrix.h"
#include "Tokenizers/WhisperSpecialTokens.h"

#include <memory>
#include <string>
#include <vector>

namespace Whisper {

struct LayerNormWeights {
    std::vector<float> gamma;
    std::vector<float> beta;
};

struct LinearWeights {
    WeightMatrix weight;     // [out x in]
    std::vector<float> bias; // empty when the layer has none
    const float* biasData() const { return bias.empty() ? nullptr : bias.data(); }
};

struct AttentionWeights {
    LayerNormWeights norm;
    LinearWeights query;
    LinearWeights key;
    LinearWeights value;
    LinearWeights out;
};

struct TransformerBlock {
    AttentionWeights selfAttention;
    AttentionWeights crossAttention; // decoder blocks only
    LayerNormWeights mlpNorm;
    LinearWeights mlpUp;
    LinearWeights mlpDown;
};

// The weights of one Whisper model, checked name by name and shape by shape against its
// hyper-parameters. Immutable after loading: every recognition shares it read-only.
class WhisperModel {
public:
    explicit WhisperModel(const ModelFile& file); // throws SpeechRecognizerError

    const HyperParameters& hyper() const { return m_hyper; }
    const Tokenizers::WhisperSpecialTokens& specialTokens() const { return m_special; }
    const std::vector<float>& melFilters() const { return m_melFilters; }
    const std::vector<std::string>& vocabulary() const { return m_vocabulary; }

    LinearWeights conv1; // [width x melBins*3]
    LinearWeights conv2; // [width x width*3]
    std::vector<float> audioPositions; // [audioContext x width]
    std::vector<TransformerBlock> encoderBlocks;
    LayerNormWeights encoderNorm;

    WeightMatrix tokenEmbedding; // [vocabulary x width], also the output projection
    std::vector<float> textPositions; // [textContext x width]
    std::vector<TransformerBlock> decoderBlocks;
    LayerNormWeights decoderNorm;

private:
    class Loader;

    std::shared_ptr<const MappedFile> m_mapping;
    HyperParameters m_hyper;
    Tokenizers::WhisperSpecialTokens m_special;
    std::vector<float> m_melFilters;
    std::vector<std::string> m_vocabulary;
};

} // namespace Whisper
