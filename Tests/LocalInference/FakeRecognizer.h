#pragma once

#include "LocalInference/WhisperRecognizer.h"

#include <QStringList>
#include <memory>
#include <mutex>

// A recogniser whose answers the test sets and which records what the engine asked of it.
class FakeRecognizer : public WhisperRecognizer {
public:
    struct Call {
        QString operation; // "detect" or "transcribe"
        std::size_t sampleCount = 0;
        SpeechRecognizer::DecodingOptions options;
    };

    SpeechRecognizer::LanguageDetection detectLanguage(const std::vector<float>& samples) const override;
    std::optional<std::vector<int>> encode(const QString& text) const override;
    int maxTokenContext() const override { return 448; }
    std::vector<SpeechRecognizer::TranscriptionResult>
    transcribe(const std::vector<float>& samples, const SpeechRecognizer::DecodingOptions& options) const override;

    std::vector<Call> calls() const;
    void clearCalls();

    // What the recogniser answers; a detection without a code fails.
    SpeechRecognizer::LanguageDetection detection{"de", {{"de", -0.05f}, {"en", -3.0f}}};
    std::vector<SpeechRecognizer::TranscriptionResult> results{{" Hallo Welt.", "de", {}, 0.0, 0.0}};
    bool hasTokenizer = true;
    std::vector<int> tokens{101, 102, 103};
    mutable QStringList encodedTexts;

private:
    mutable std::mutex mutex_;
    mutable std::vector<Call> calls_;
};
