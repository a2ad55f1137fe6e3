#pragma once

#include <map>
#include <string>

namespace SpeechRecognizer {

// The most likely language of a clip and the natural-log probability of each language.
struct LanguageDetection {
    std::string code;
    std::map<std::string, float> logProbabilities;
};

} // namespace SpeechRecognizer
