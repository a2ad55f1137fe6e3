#pragma once

#include "SpeechRecognizer/DecodingOptions.h"
#include "SpeechRecognizer/LanguageDetection.h"
#include "SpeechRecognizer/RecognizerOptions.h"
#include "SpeechRecognizer/TranscriptionResult.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace TensorKernels {
class ThreadPool;
}

namespace Tokenizers {
class WhisperTokenizer;
}

namespace SpeechRecognizer {

class WhisperModel;

// A Whisper-family speech recogniser on the CPU, loaded from one ggml model file (F32,
// F16, Q8_0, Q5_x or Q4_x weights). The weights are shared read-only, so any number of
// threads may call detectLanguage and transcribe on one recogniser at the same time;
// each call keeps its own decoding state. Errors are SpeechRecognizerError.
class SpeechRecognizer {
public:
    static constexpr int sampleRate = 16000;

    // Reads and checks the whole file and brings its pages into memory.
    static std::shared_ptr<const SpeechRecognizer> load(const std::string& modelPath,
                                                        const RecognizerOptions& options = {});
    ~SpeechRecognizer();

    // Every language code the model family knows (100, with "yue"), without a model.
    static std::vector<std::string> supportedLanguageCodes();
    // English language names (lower case) to codes, aliases included.
    static const std::vector<std::pair<std::string, std::string>>& languageNameTable();
    // The codes of this model's language tokens (99 or 100).
    std::vector<std::string> languageCodes() const;

    // The language of the first 30 s of 16 kHz mono samples, with natural-log
    // probabilities for each of the model's languages.
    LanguageDetection detectLanguage(const std::vector<float>& samples) const;
    // One result per 30-s window that holds speech.
    std::vector<TranscriptionResult> transcribe(const std::vector<float>& samples,
                                                const DecodingOptions& options) const;
    // Transcribes a second of silence, two tokens long, so that the first real transcription
    // finds the threads' buffers and the memory of its activations in place instead of
    // taking a page fault for each page of them.
    void prewarm() const;

    // None when the model file carries no vocabulary.
    const Tokenizers::WhisperTokenizer* tokenizer() const { return tokenizer_.get(); }
    // Decoder positions: prompt, start sequence and decoded tokens together.
    int maxTokenContext() const;

    const WhisperModel& model() const { return *model_; }
    const RecognizerOptions& options() const { return options_; }
    TensorKernels::ThreadPool& pool() const { return *pool_; }

private:
    SpeechRecognizer(std::unique_ptr<const WhisperModel> model, const RecognizerOptions& options);

    void requireAudio(const std::vector<float>& samples) const;
    int languageTokenFor(const std::string& code) const;

    std::unique_ptr<const WhisperModel> model_;
    std::unique_ptr<const Tokenizers::WhisperTokenizer> tokenizer_;
    RecognizerOptions options_;
    std::unique_ptr<TensorKernels::ThreadPool> pool_;
};

} // namespace SpeechRecognizer
