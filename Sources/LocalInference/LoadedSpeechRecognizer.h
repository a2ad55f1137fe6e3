#pragma once

#include "LocalInference/WhisperRecognizer.h"

#include <QString>
#include <memory>

namespace SpeechRecognizer {
class SpeechRecognizer;
}

// The speech engine's recogniser: a ggml model file loaded on the CPU, its thread pool
// sized to the machine.
class LoadedSpeechRecognizer : public WhisperRecognizer {
public:
    // Reads and checks the whole file and prewarms the recogniser (slow: call it on a worker
    // thread). Throws SpeechRecognizer::SpeechRecognizerError for a file that is not a usable
    // model.
    static std::shared_ptr<const WhisperRecognizer> load(const QString& modelFile);

    explicit LoadedSpeechRecognizer(std::shared_ptr<const SpeechRecognizer::SpeechRecognizer> recognizer);

    SpeechRecognizer::LanguageDetection detectLanguage(const std::vector<float>& samples) const override;
    std::optional<std::vector<int>> encode(const QString& text) const override;
    int maxTokenContext() const override;
    std::vector<SpeechRecognizer::TranscriptionResult>
    transcribe(const std::vector<float>& samples, const SpeechRecognizer::DecodingOptions& options) const override;

private:
    std::shared_ptr<const SpeechRecognizer::SpeechRecognizer> recognizer_;
};
