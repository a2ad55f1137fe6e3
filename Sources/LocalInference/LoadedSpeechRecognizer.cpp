/*
 * Adapts the speech engine to the WhisperRecognizer interface: load() reads and warms a model,
 * then wraps it, and the const methods forward to it. The wrapper shares ownership, so the engine
 * lives at least as long as the wrapper does.
 */
#include "LocalInference/LoadedSpeechRecognizer.h"

#include "SpeechRecognizer/SpeechRecognizer.h"
#include "Tokenizers/WhisperTokenizer.h"

#include <QFile>

LoadedSpeechRecognizer::LoadedSpeechRecognizer(std::shared_ptr<const SpeechRecognizer::SpeechRecognizer> recognizer)
    : recognizer_(std::move(recognizer))
{
}

std::shared_ptr<const WhisperRecognizer> LoadedSpeechRecognizer::load(const QString& modelFile)
{
    // encodeName() gives the path in the encoding used for file names, which a plain
    // toStdString(), always UTF-8, need not match.
    auto recognizer = SpeechRecognizer::SpeechRecognizer::load(QFile::encodeName(modelFile).toStdString());
    // Loaded means ready to transcribe: the first dictation should not be the slowest.
    recognizer->prewarm();
    return std::make_shared<LoadedSpeechRecognizer>(std::move(recognizer));
}

SpeechRecognizer::LanguageDetection LoadedSpeechRecognizer::detectLanguage(const std::vector<float>& samples) const
{
    return recognizer_->detectLanguage(samples);
}

std::optional<std::vector<int>> LoadedSpeechRecognizer::encode(const QString& text) const
{
    const Tokenizers::WhisperTokenizer* tokenizer = recognizer_->tokenizer();
    // The pointer is null when the recognizer has no tokenizer; nullopt keeps that case distinct
    // from an empty token list.
    if (!tokenizer)
        return std::nullopt;
    return tokenizer->encode(text.toStdString());
}

int LoadedSpeechRecognizer::maxTokenContext() const
{
    return recognizer_->maxTokenContext();
}

std::vector<SpeechRecognizer::TranscriptionResult>
LoadedSpeechRecognizer::transcribe(const std::vector<float>& samples,
                                   const SpeechRecognizer::DecodingOptions& options) const
{
    return recognizer_->transcribe(samples, options);
}
