#pragma once

#include "TensorKernels/WeightType.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// Writes small Whisper models with deterministic pseudo-random weights in the real ggml
// format. whisper_reference.py builds the very same weights (same names, shapes, hash
// and scales) to produce the golden values.
struct TestModel {
    WeightType weights = WeightType::F32; // F32, F16 (matrices) or Q8_0 (linear layers)
    int melBins = 80;
    int vocabularySize = 51865;
    int width = 64;
    int heads = 2;
    int encoderLayers = 2;
    int decoderLayers = 2;
    std::vector<std::string> vocabulary; // text tokens by rank; may be empty

    void write(const QString& path) const;

    // The weight value of element i of the named tensor.
    static float weight(const std::string& name, const std::vector<std::size_t>& shape, std::size_t i);
    // The golden input: 2.5 s of two tones.
    static std::vector<float> goldenAudio();
};
