#pragma once

#include "LocalInference/WhisperRecognizer.h"

#include <QString>
#include <mutex>
#include <optional>

// A loaded speech model that answers what the test sets: a text in a language, or a failure.
class ScriptedRecognizer : public WhisperRecognizer {
public:
    SpeechRecognizer::LanguageDetection detectLanguage(const std::vector<float>& samples) const override;
    std::optional<std::vector<int>> encode(const QString& text) const override;
    int maxTokenContext() const override { return 448; }
    std::vector<SpeechRecognizer::TranscriptionResult>
    transcribe(const std::vector<float>& samples, const SpeechRecognizer::DecodingOptions& options) const override;

    void answer(QString text, QString language = QStringLiteral("en"));
    // The next transcriptions fail with this text.
    void fail(QString message);
    int transcriptions() const;

private:
    mutable std::mutex mutex_;
    QString text_ = QStringLiteral("hello world");
    QString language_ = QStringLiteral("en");
    std::optional<QString> failure_;
    mutable int transcriptions_ = 0;
};
