#pragma once

#include "Base/RawValueEnum.h"

struct TranscriptionModeCases {
    enum Value { transcribe, translate };
    static constexpr RawValueCase<Value> cases[] = {{transcribe, "transcribe"}, {translate, "translate"}};
};

// Transcribe in the spoken language, or translate into English.
class TranscriptionMode : public RawValueEnum<TranscriptionMode, TranscriptionModeCases> {
public:
    using RawValueEnum::RawValueEnum;
};
