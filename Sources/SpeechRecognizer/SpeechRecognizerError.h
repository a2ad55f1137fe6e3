#pragma once

#include <stdexcept>

namespace SpeechRecognizer {

// A model that cannot be loaded or input that cannot be recognised; what() is a
// sentence fit to be shown to the user.
class SpeechRecognizerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace SpeechRecognizer
