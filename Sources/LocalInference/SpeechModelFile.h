#pragma once

#include "LocalInference/WhisperModelVariant.h"

#include <QString>

// The file of the speech-model repository that holds a variant: one ggml file with the
// model's dimensions, mel filters, vocabulary and weights.
struct SpeechModelFile {
    QString name;
    // Its published SHA-256, which the hub's listing must agree with; empty when none is
    // known, and then the listing's checksum alone is checked.
    QString sha256;

    static SpeechModelFile of(WhisperModelVariant variant);
};
