#pragma once

#include "Base/RawValueEnum.h"

class UserDefaults;

struct WhisperModelVariantCases {
    enum Value { largeV3Turbo, small, base };
    static constexpr RawValueCase<Value> cases[] = {
        {largeV3Turbo, "openai_whisper-large-v3_turbo"},
        {small, "openai_whisper-small"},
        {base, "openai_whisper-base"},
    };
};

// The speech-model size to load. The raw value names the variant's folder and is what the
// settings store.
class WhisperModelVariant : public RawValueEnum<WhisperModelVariant, WhisperModelVariantCases> {
public:
    using RawValueEnum::RawValueEnum;

    QString displayName() const;

    // The variant the user chose, as the settings hold it; largeV3Turbo when they hold none
    // or one that is no variant.
    static WhisperModelVariant chosen(const UserDefaults& defaults);
};
