/*
 * Ties the model, tokenizer and thread pool together into language detection and transcription.
 * Audio is checked, turned into one log-mel spectrogram, and encoded a window at a time; the
 * encoder's output goes to a decoder through setAudio before any scores are asked of it. The
 * spectrogram and decoder are local to each call, and the members are only read.
 */
#include "SpeechRecognizer/SpeechRecognizer.h"

#include "SpeechRecognizer/GreedyDecoder.h"
#include "SpeechRecognizer/LanguageNames.h"
#include "SpeechRecognizer/LogMelSpectrogram.h"
#include "SpeechRecognizer/ModelFile.h"
#include "SpeechRecognizer/SpeechRecognizerError.h"
#include "SpeechRecognizer/WhisperDecoder.h"
#include "SpeechRecognizer/WhisperEncoder.h"
#include "SpeechRecognizer/WhisperModel.h"
#include "TensorKernels/ThreadPool.h"
#include "Tokenizers/TokenizerError.h"
#include "Tokenizers/WhisperTokenizer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace SpeechRecognizer {

using namespace TensorKernels;

namespace {

constexpr std::size_t windowFrames = LogMelSpectrogram::windowFrames;
constexpr std::size_t framesPerSecond = LogMelSpectrogram::sampleRate / LogMelSpectrogram::hop;

} // namespace

// The pool already exists when the body runs, but tokenizer_ is still null and stays so for a
// model without a vocabulary. A vocabulary that the tokenizer rejects is reported as a damaged
// model.
SpeechRecognizer::SpeechRecognizer(std::unique_ptr<const WhisperModel> model, const RecognizerOptions& options)
    : model_(std::move(model)), options_(options), pool_(std::make_unique<ThreadPool>(options.threadCount))
{
    if (model_->vocabulary().empty())
        return;
    try {
        tokenizer_ =
            std::make_unique<Tokenizers::WhisperTokenizer>(model_->vocabulary(), model_->hyper().vocabularySize);
    } catch (const Tokenizers::TokenizerError& error) {
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::damagedModel,
                                    std::string("The vocabulary of the speech model is not usable: ") + error.what());
    }
}

// Defined here because the unique_ptr members need the complete types to delete them, and the
// header only declares those.
SpeechRecognizer::~SpeechRecognizer() = default;

std::shared_ptr<const SpeechRecognizer> SpeechRecognizer::load(const std::string& modelPath,
                                                               const RecognizerOptions& options)
{
    const ModelFile file(modelPath);
    auto model = std::make_unique<const WhisperModel>(file);
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<const SpeechRecognizer> recognizer(new SpeechRecognizer(std::move(model), options));
    // Comes last because it borrows the new recogniser's threads to touch the pages.
    file.mapping()->prefault(recognizer->pool());
    return recognizer;
}

std::vector<std::string> SpeechRecognizer::supportedLanguageCodes()
{
    const auto codes = Tokenizers::WhisperSpecialTokens::allLanguageCodes();
    return {codes.begin(), codes.end()};
}

const std::vector<std::pair<std::string, std::string>>& SpeechRecognizer::languageNameTable()
{
    return LanguageNames::table();
}

std::vector<std::string> SpeechRecognizer::languageCodes() const
{
    const auto codes = model_->specialTokens().languageCodes();
    return {codes.begin(), codes.end()};
}

int SpeechRecognizer::maxTokenContext() const
{
    return model_->hyper().textContext;
}

void SpeechRecognizer::requireAudio(const std::vector<float>& samples) const
{
    if (samples.empty())
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::invalidAudio, "There is no audio to recognise.");
    // Infinities are refused along with NaN, as either would spread through the spectrum of every
    // frame that contains it.
    if (!std::all_of(samples.begin(), samples.end(), [](float s) { return std::isfinite(s); }))
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::invalidAudio,
                                    "The audio holds samples that are not numbers.");
}

int SpeechRecognizer::languageTokenFor(const std::string& code) const
{
    const auto token = model_->specialTokens().languageToken(code);
    if (!token)
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::unknownLanguage,
                                    "The speech model does not know the language \"" + code + "\".", {}, code);
    return *token;
}

// Encodes only the window at frame 0, so later audio has no influence, and shorter audio is
// encoded with fewer positions.
LanguageDetection SpeechRecognizer::detectLanguage(const std::vector<float>& samples) const
{
    requireAudio(samples);
    const LogMelSpectrogram mel(*pool_, samples.data(), samples.size(), model_->melFilters(), model_->hyper().melBins);
    const std::size_t positions = options_.audioPositions(std::min(mel.contentFrames(), windowFrames));
    WhisperDecoder decoder(*pool_, *model_);
    decoder.setAudio(WhisperEncoder::encode(*pool_, *model_, mel, 0, positions), positions);
    const std::vector<float> logProbabilities =
        GreedyDecoder::languageLogProbabilities(decoder, model_->specialTokens());

    LanguageDetection detection;
    const auto codes = model_->specialTokens().languageCodes();
    // Score i belongs to code i: both lists follow the order of the model's language tokens.
    for (std::size_t i = 0; i < logProbabilities.size(); ++i)
        detection.logProbabilities[std::string(codes[i])] = logProbabilities[i];
    const auto best = std::max_element(logProbabilities.begin(), logProbabilities.end()) - logProbabilities.begin();
    detection.code = std::string(codes[static_cast<std::size_t>(best)]);
    return detection;
}

// Walks the audio in fixed windows with one decoder, giving it new audio each time. Without a
// requested language, the first window decides it and later windows reuse that choice, even if the
// first is then dropped as silence. The results can therefore be fewer than the windows, or none.
std::vector<TranscriptionResult> SpeechRecognizer::transcribe(const std::vector<float>& samples,
                                                              const DecodingOptions& options) const
{
    requireAudio(samples);
    const auto& special = model_->specialTokens();
    std::optional<int> languageToken;
    // Resolved before the spectrogram is computed, so an unknown language fails before the costly
    // work.
    if (options.language)
        languageToken = languageTokenFor(*options.language);

    // The clock starts before the spectrogram, so its cost counts towards the first window's
    // encoder time.
    auto encodingStart = std::chrono::steady_clock::now();
    const LogMelSpectrogram mel(*pool_, samples.data(), samples.size(), model_->melFilters(), model_->hyper().melBins);
    const std::size_t content = mel.contentFrames();
    WhisperDecoder decoder(*pool_, *model_);
    std::vector<TranscriptionResult> results;
    // The first window runs even when there are no content frames. With windows of 3000 frames,
    // 7000 frames are decoded at 0, 3000 and 6000, the last holding 1000. Past the first window
    // seek is below content, so the subtraction cannot wrap.
    for (std::size_t seek = 0; seek < content || seek == 0; seek += windowFrames) {
        const std::size_t frames = std::min(windowFrames, content - seek);
        // A short remainder is dropped, but never the first window, so a very short clip is still
        // transcribed.
        if (seek > 0 && static_cast<double>(frames) < options.windowClipTime * framesPerSecond)
            break;
        const std::size_t positions = options_.audioPositions(frames);
        decoder.setAudio(WhisperEncoder::encode(*pool_, *model_, mel, seek, positions), positions);
        const auto decodingStart = std::chrono::steady_clock::now();
        if (!languageToken) {
            const std::vector<float> scores = GreedyDecoder::languageLogProbabilities(decoder, special);
            // Language tokens are consecutive, so the index of the best score is the distance from
            // the first one. Time spent detecting falls after decodingStart and counts as
            // decoding.
            languageToken = special.firstLanguage
                            + static_cast<int>(std::max_element(scores.begin(), scores.end()) - scores.begin());
        }
        const WindowDecoding window = GreedyDecoder::decode(decoder, special, options, *languageToken);
        const auto decodingEnd = std::chrono::steady_clock::now();
        const double encoderSeconds = std::chrono::duration<double>(decodingStart - encodingStart).count();
        // Reset before the silence test, so the time of a skipped window is not charged to the
        // next result.
        encodingStart = decodingEnd;
        // Both signs are needed to drop a window: a high no-speech probability alone does not
        // discard text the decoder was confident about.
        if (window.noSpeechProbability > options.noSpeechThreshold
            && window.averageLogProbability < options.logProbThreshold)
            continue;
        TranscriptionResult result;
        result.tokens = window.tokens;
        // Without a vocabulary the caller still gets the token ids, with empty text.
        result.text = tokenizer_ ? tokenizer_->decode(window.tokens) : std::string();
        result.language = std::string(*special.languageCode(*languageToken));
        result.averageLogProbability = window.averageLogProbability;
        result.noSpeechProbability = window.noSpeechProbability;
        result.encoderSeconds = encoderSeconds;
        result.decoderSeconds = std::chrono::duration<double>(decodingEnd - decodingStart).count();
        results.push_back(std::move(result));
    }
    return results;
}

void SpeechRecognizer::prewarm() const
{
    DecodingOptions options;
    // Naming a language skips detection, whose outcome would not matter here.
    if (const std::vector<std::string> codes = languageCodes(); !codes.empty())
        options.language = codes.front();
    // The start sequence together, then one step of a single token: both ways of decoding.
    options.sampleLength = 2;
    options.suppressBlank = false;
    // Runs the ordinary path and discards the result. With the default options a second needs
    // about 178 positions, so the encoder runs at the floor of 256; longer audio can still touch
    // new memory.
    transcribe(std::vector<float>(sampleRate, 0.0f), options);
}

} // namespace SpeechRecognizer
