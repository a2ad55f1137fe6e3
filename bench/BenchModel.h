#pragma once

#include "TensorKernels/WeightType.h"

#include <string>

// A random-weight Whisper model with real dimensions, written straight to a ggml file.
struct BenchModel {
    std::string name;
    WeightType matrices; // type of the linear layers and the token embedding
    int width;
    int heads;
    int encoderLayers;
    int decoderLayers;
    int melBins;
    int vocabularySize;

    void write(const std::string& path) const;
};
