/*
 * Answers the speech engine with values set by the test and records what it was asked. The mutex
 * guards the recorded calls and texts, so engine calls and the test's reads may come from
 * different threads.
 */
#include "FakeRecognizer.h"

#include "SpeechRecognizer/SpeechRecognizerError.h"

SpeechRecognizer::LanguageDetection FakeRecognizer::detectLanguage(const std::vector<float>& samples) const
{
    {
        std::lock_guard lock(mutex_);
        // Recorded before the check below, so a failed detection still shows up among the calls.
        calls_.push_back({QStringLiteral("detect"), samples.size(), {}});
    }
    if (detection.code.empty())
        throw SpeechRecognizer::SpeechRecognizerError(SpeechRecognizer::SpeechRecognizerError::Kind::invalidAudio,
                                                      "detection failed");
    return detection;
}

std::optional<std::vector<int>> FakeRecognizer::encode(const QString& text) const
{
    std::lock_guard lock(mutex_);
    // The text is kept even when hasTokenizer is false and the caller gets no tokens.
    encodedTexts.append(text);
    if (!hasTokenizer)
        return std::nullopt;
    return tokens;
}

std::vector<SpeechRecognizer::TranscriptionResult>
FakeRecognizer::transcribe(const std::vector<float>& samples, const SpeechRecognizer::DecodingOptions& options) const
{
    std::lock_guard lock(mutex_);
    calls_.push_back({QStringLiteral("transcribe"), samples.size(), options});
    return results;
}

std::vector<FakeRecognizer::Call> FakeRecognizer::calls() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, which later calls cannot change.
    return calls_;
}

void FakeRecognizer::clearCalls()
{
    std::lock_guard lock(mutex_);
    calls_.clear();
}
