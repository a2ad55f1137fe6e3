/*
 * Maps a model variant to its file name and expected checksum.
 */
#include "LocalInference/SpeechModelFile.h"

SpeechModelFile SpeechModelFile::of(WhisperModelVariant variant)
{
    // With no default case, compilers can warn when a new variant is not handled here.
    switch (variant.value()) {
    case WhisperModelVariant::largeV3Turbo:
        return {QStringLiteral("ggml-large-v3-turbo-q8_0.bin"),
                QStringLiteral("317eb69c11673c9de1e1f0d459b253999804ec71ac4c23c17ec"
                               "f5fbe24e259a1")};
    case WhisperModelVariant::small: return {QStringLiteral("ggml-small-q8_0.bin"), QString()};
    case WhisperModelVariant::base:
        return {QStringLiteral("ggml-base.bin"), QStringLiteral("60ed5bc3dd14eea856493d334349b405782ddcaf0028d4b5df4"
                                                                "088345fba2efe")};
    }
    // Reached only for a value outside the cases above; both strings are then empty.
    return {};
}
