#pragma once

#include "TensorKernels/WeightType.h"

#include <filesystem>
#include <string>
#include <vector>

namespace SpeechRecognizer {

// A Whisper model of any size with deterministic pseudo-random weights, written as a real
// ggml file: small ones for the tests, ones with the real dimensions for the benchmarks.
// Tests/SpeechRecognizer/whisper_reference.py builds the very same weights (same names,
// shapes, hash and scales) to produce the golden values.
struct SyntheticModel {
    // F32 stores every tensor as floats. Otherwise the linear layers and the token
    // embedding have this type and the convolution kernels are F16; vectors, convolution
    // biases and positional embeddings are always F32, as the converters write them.
    TensorKernels::WeightType weights = TensorKernels::WeightType::F32;
    int melBins = 80;
    int vocabularySize = 51865;
    int width = 64;
    int heads = 2;
    int encoderLayers = 2;
    int decoderLayers = 2;
    std::vector<std::string> vocabulary; // text tokens by rank; may be empty
    // From this decoder position on (0: nowhere), the positional embedding is the end of
    // text's embedding many times over, so the token after it is the end of text whatever the
    // model heard: a random model then decodes as many tokens as a real one would for a
    // dictation.
    int endOfTextPosition = 0;

    void write(const std::filesystem::path& path) const; // throws std::runtime_error

    // The weight value of element i of the named tensor.
    static float weight(const std::string& name, const std::vector<std::size_t>& shape, std::size_t i);
    // The golden input: 2.5 s of two tones.
    static std::vector<float> goldenAudio();

private:
    void pointAtEndOfText(std::vector<float>& positionalEmbedding) const;
};

} // namespace SpeechRecognizer
