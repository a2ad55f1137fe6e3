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
    // When not empty, the decoder says these text tokens after the start sequence and then
    // ends its text, whatever the model heard: the positional embedding of each position is
    // the embedding of the token that follows it, many times over. A random model then
    // decodes the text of a real dictation, token for token, instead of repeating its last
    // input, which may be a control token that leaves no text. It holds for decoding without
    // prompt tokens, whose start sequence fills positions 0 to 3.
    std::vector<int> transcript = {};

    void write(const std::filesystem::path& path) const; // throws std::runtime_error

    // The weight value of element i of the named tensor.
    static float weight(const std::string& name, const std::vector<std::size_t>& shape, std::size_t i);
    // The golden input: 2.5 s of two tones.
    static std::vector<float> goldenAudio();

private:
    void pointAtTranscript(std::vector<float>& positionalEmbedding) const;
};

} // namespace SpeechRecognizer
