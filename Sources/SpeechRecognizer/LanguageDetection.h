#pragma once

#include <map>
#include <string>

namespace Whisper {

// The most likely language of a clip and the natural-log probability of each language.
struct LanguageDetection {
    std::string code;
    std::map<std::string, float> logProbabilities;
};

} // namespace Whisper
