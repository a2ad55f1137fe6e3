#pragma once

#include "SpeechRecognizer/DecodingOptions.h"
#include "SpeechRecognizer/LanguageDetection.h"
#include "SpeechRecognizer/TranscriptionResult.h"

#include <QString>
#include <optional>
#include <vector>

// What the speech engine uses of a loaded recogniser. The engine calls it on worker
// threads, several calls at a time; every operation may throw, the error's text being fit
// to show.
class WhisperRecognizer {
public:
    virtual ~WhisperRecognizer() = default;

    virtual SpeechRecognizer::LanguageDetection detectLanguage(const std::vector<float>& samples) const = 0;
    // The text as token numbers, special-token spellings taken as plain text; none when the
    // recogniser has no tokenizer.
    virtual std::optional<std::vector<int>> encode(const QString& text) const = 0;
    virtual int maxTokenContext() const = 0;
    virtual std::vector<SpeechRecognizer::TranscriptionResult>
    transcribe(const std::vector<float>& samples, const SpeechRecognizer::DecodingOptions& options) const = 0;
};
