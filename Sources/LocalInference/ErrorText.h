#pragma once

#include <QString>
#include <exception>

namespace ModelHub {
class HubError;
}
namespace SpeechRecognizer {
class SpeechRecognizerError;
}

namespace ErrorText {

// A caught error as the user reads it, in the interface language: the program's own words
// for the model hub's and the speech recogniser's errors, with the names, addresses and
// statuses they carry; the speech engine's and the language model's own descriptions; any
// other exception's message, and "Unknown error" for what is not an exception. error must
// not be null.
QString describe(const std::exception_ptr& error);
QString describe(const ModelHub::HubError& error);
QString describe(const SpeechRecognizer::SpeechRecognizerError& error);

} // namespace ErrorText
