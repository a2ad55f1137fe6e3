/*
 * Builds the model entry by position, so the struct's field order matters.
 */
#include "LocalInference/LanguageModelConfiguration.h"

LanguageModelConfiguration LanguageModelConfiguration::qwen3()
{
    return {QStringLiteral("mlx-community/Qwen3-1.7B-4bit"), QStringLiteral("main"), {QStringLiteral("<|im_end|>")}};
}
