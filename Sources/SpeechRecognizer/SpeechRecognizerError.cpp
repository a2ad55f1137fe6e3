/*
 * Passes the sentence to std::runtime_error, whose what() returns it, and keeps path and detail as
 * separate strings.
 */
#include "SpeechRecognizer/SpeechRecognizerError.h"

namespace SpeechRecognizer {

SpeechRecognizerError::SpeechRecognizerError(Kind kind, const std::string& message, std::string path,
                                             std::string detail)
    : std::runtime_error(message), kind_(kind), path_(std::move(path)), detail_(std::move(detail))
{
}

} // namespace SpeechRecognizer
