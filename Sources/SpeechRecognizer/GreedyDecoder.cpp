/*
 * Chooses the tokens of one window and scores the languages, both from logits the decoder returns.
 * decode feeds the start sequence in one call, reads the no-speech probability from the logits
 * after the start-of-transcript token and the first token from those after the last start token,
 * then hands each chosen token back to the decoder for the next. Both decode and
 * languageLogProbabilities reset the decoder before they feed it anything.
 */
#include "SpeechRecognizer/GreedyDecoder.h"

#include "SpeechRecognizer/WhisperDecoder.h"
#include "TensorKernels/VectorKernels.h"
#include "Tokenizers/WhisperSpecialTokens.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SpeechRecognizer {

using namespace TensorKernels;

namespace {

constexpr int blankToken = 220; // " " in the text vocabulary
constexpr float suppressedLogit = -std::numeric_limits<float>::infinity();

// log(sum(exp(x))) in double precision, for the few language logits.
double logSumExp(const float* x, std::size_t n)
{
    // With the maximum taken out, the largest term is exp(0) = 1 and the sum cannot overflow: two
    // logits of 1000 give 1000 + log(2). At least one value is needed, since the maximum is read
    // through the iterator.
    const float maximum = *std::max_element(x, x + n);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += std::exp(static_cast<double>(x[i]) - maximum);
    return maximum + std::log(sum);
}

// Probabilities over the whole vocabulary through the vector softmax, for the first step,
// whose logits come from the start sequence.
const std::vector<float>& probabilities(const std::vector<float>& logits, std::size_t first, std::size_t count)
{
    // The buffer is reused, so the returned reference holds its values only until the next call on
    // the same thread; the callers here read one element at once.
    thread_local std::vector<float> p;
    p.assign(logits.begin() + static_cast<long>(first), logits.begin() + static_cast<long>(first + count));
    VectorKernels::softmax(p.data(), p.size());
    return p;
}

std::vector<int> startSequence(const Tokenizers::WhisperSpecialTokens& special, const DecodingOptions& options,
                               int languageToken, std::size_t context, std::size_t& sotIndex)
{
    std::vector<int> tokens;
    if (!options.promptTokens.empty()) {
        // The newest prompt tokens are kept. With a context of 448 that is at most 223, which with
        // the start-of-previous token and the four start tokens makes 228.
        const std::size_t keep = std::min(options.promptTokens.size(), context / 2 - 1);
        tokens.push_back(special.startOfPrevious);
        tokens.insert(tokens.end(), options.promptTokens.end() - static_cast<long>(keep), options.promptTokens.end());
    }
    // Counts the tokens before the start of transcript: 0 without a prompt, 4 with three prompt
    // tokens.
    sotIndex = tokens.size();
    tokens.push_back(special.startOfTranscript);
    tokens.push_back(languageToken);
    tokens.push_back(options.task == Task::Translate ? special.translate : special.transcribe);
    tokens.push_back(special.noTimestamps);
    return tokens;
}

} // namespace

std::vector<int> GreedyDecoder::suppressedTokens(const Tokenizers::WhisperSpecialTokens& special,
                                                 const DecodingOptions& options, std::size_t vocabulary)
{
    std::vector<int> tokens = {special.transcribe,      special.translate, special.startOfTranscript,
                               special.startOfPrevious, special.startOfLm, special.noSpeech};
    tokens.insert(tokens.end(), options.suppressTokens.begin(), options.suppressTokens.end());
    // decode indexes the logits with these tokens, so a negative or too large one must go first.
    std::erase_if(tokens, [&](int token) { return token < 0 || static_cast<std::size_t>(token) >= vocabulary; });
    // Sorting brings duplicates together for unique and gives the ascending order DecoderStep
    // requires.
    std::sort(tokens.begin(), tokens.end());
    tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
    return tokens;
}

WindowDecoding GreedyDecoder::decode(WhisperDecoder& decoder, const Tokenizers::WhisperSpecialTokens& special,
                                     const DecodingOptions& options, int languageToken)
{
    decoder.reset();
    std::size_t sotIndex = 0;
    const std::vector<int> start = startSequence(special, options, languageToken, decoder.capacity(), sotIndex);
    // Two positions are asked for, so the result holds two rows of vocabulary size, one after the
    // other. Without a prompt they are positions 0 and 3.
    std::vector<float> logits = decoder.decode(start, {sotIndex, start.size() - 1});
    const std::size_t vocabulary = logits.size() / 2;

    WindowDecoding result;
    // Read before any suppression, because the no-speech token is itself among the suppressed
    // ones.
    result.noSpeechProbability = probabilities(logits, 0, vocabulary)[static_cast<std::size_t>(special.noSpeech)];
    // With the first row gone, an index into logits is a token number again.
    logits.erase(logits.begin(), logits.begin() + static_cast<long>(vocabulary));

    // The first token is neither a blank nor the end of text; every later one comes from a
    // step that leaves the suppressed tokens out itself.
    const std::vector<int> suppressed = suppressedTokens(special, options, vocabulary);
    // A copy, so that the blank and the end of text stay possible from the second token on.
    std::vector<int> firstSuppressed = suppressed;
    if (options.suppressBlank)
        firstSuppressed.insert(firstSuppressed.end(), {blankToken, special.endOfText});
    for (int token : firstSuppressed)
        logits[static_cast<std::size_t>(token)] = suppressedLogit;
    // Of equal logits the first wins, as in DecoderStep::choice. The probability below is taken
    // after the suppression, over the filtered logits.
    int best = static_cast<int>(std::max_element(logits.begin(), logits.end()) - logits.begin());
    result.sumLogProbability = std::log(probabilities(logits, 0, vocabulary)[static_cast<std::size_t>(best)]);

    // A limit of zero or less counts as 1; a negative one would otherwise turn into a huge
    // unsigned number.
    const auto sampleLength = static_cast<std::size_t>(std::max(options.sampleLength, 1));
    // generated counts the tokens chosen so far, best included. With a sample length of 3, next
    // runs twice and the third token is stored before the break. If the options suppress the end
    // of text, only the two limits end the loop.
    for (std::size_t generated = 1; best != special.endOfText; ++generated) {
        result.tokens.push_back(best);
        if (generated >= sampleLength || decoder.length() >= decoder.capacity())
            break;
        const DecoderStep::Choice next = decoder.next(best, suppressed);
        best = next.token;
        result.sumLogProbability += next.logProbability;
    }
    // The one added stands for the end of text, whose log-probability is in the sum but which is
    // not in tokens: three tokens and the end of text divide by 4. It also keeps the divisor above
    // zero when the first token ends the text.
    result.averageLogProbability = result.sumLogProbability / static_cast<double>(result.tokens.size() + 1);
    return result;
}

std::vector<float> GreedyDecoder::languageLogProbabilities(WhisperDecoder& decoder,
                                                           const Tokenizers::WhisperSpecialTokens& special)
{
    decoder.reset();
    const std::vector<float> logits = decoder.decode({special.startOfTranscript}, {0});
    // The language tokens are read as one consecutive run, so result i belongs to token
    // firstLanguage + i.
    const float* languages = logits.data() + special.firstLanguage;
    const auto count = static_cast<std::size_t>(special.languageCount);
    const double normaliser = logSumExp(languages, count);
    std::vector<float> logProbabilities(count);
    for (std::size_t i = 0; i < count; ++i)
        logProbabilities[i] = static_cast<float>(languages[i] - normaliser);
    return logProbabilities;
}

} // namespace SpeechRecognizer
