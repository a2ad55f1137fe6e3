#pragma once

#include "SpeechRecognizer/DecodingOptions.h"

#include <cstddef>
#include <vector>

namespace Tokenizers {
struct WhisperSpecialTokens;
}

namespace SpeechRecognizer {

class WhisperDecoder;

struct WindowDecoding {
    std::vector<int> tokens; // text tokens, without the end of text
    double sumLogProbability = 0.0;
    double averageLogProbability = 0.0;
    double noSpeechProbability = 0.0;
};

// Greedy decoding of one window whose audio the decoder already holds: the prompt after
// startofprev, the start sequence [sot, language, task, notimestamps], then the most
// likely token after the logit filters until the end of text, the sample length or the
// token context.
namespace GreedyDecoder {

WindowDecoding decode(WhisperDecoder& decoder, const Tokenizers::WhisperSpecialTokens& special,
                      const DecodingOptions& options, int languageToken);
// The tokens suppressed at every step: the task and control tokens and the options' own,
// ascending, those outside the vocabulary left out.
std::vector<int> suppressedTokens(const Tokenizers::WhisperSpecialTokens& special, const DecodingOptions& options,
                                  std::size_t vocabulary);
// Natural-log probabilities of the language tokens after [sot], normalised over them.
std::vector<float> languageLogProbabilities(WhisperDecoder& decoder, const Tokenizers::WhisperSpecialTokens& special);

} // namespace GreedyDecoder

} // namespace SpeechRecognizer
