/*
 * Plays a speech model with a prepared result: `answer` and `fail` set what `transcribe` returns
 * or throws. The mutex guards the script and the counter, so a test may change them while another
 * thread transcribes.
 */
#include "ScriptedRecognizer.h"

#include "SpeechRecognizer/SpeechRecognizerError.h"

SpeechRecognizer::LanguageDetection ScriptedRecognizer::detectLanguage(const std::vector<float>&) const
{
    std::lock_guard lock(mutex_);
    return {language_.toStdString(), {{language_.toStdString(), -0.01f}}};
}

std::optional<std::vector<int>> ScriptedRecognizer::encode(const QString&) const
{
    return std::vector<int>{1};
}

std::vector<SpeechRecognizer::TranscriptionResult>
ScriptedRecognizer::transcribe(const std::vector<float>&, const SpeechRecognizer::DecodingOptions&) const
{
    std::lock_guard lock(mutex_);
    // Counted before the failure check, so failed attempts are included.
    ++transcriptions_;
    if (failure_)
        throw SpeechRecognizer::SpeechRecognizerError(SpeechRecognizer::SpeechRecognizerError::Kind::decodingFailed,
                                                      failure_->toStdString());
    // The text gets a leading space, so "hello world" is returned as " hello world" and callers
    // have to trim it.
    return {{(QLatin1Char(' ') + text_).toStdString(), language_.toStdString(), {}, 0.0, 0.0}};
}

void ScriptedRecognizer::answer(QString text, QString language)
{
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
    language_ = std::move(language);
    // A failure stays in force across calls until a new answer clears it here.
    failure_.reset();
}

void ScriptedRecognizer::fail(QString message)
{
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
}

int ScriptedRecognizer::transcriptions() const
{
    std::lock_guard lock(mutex_);
    return transcriptions_;
}
