#pragma once

#include <stdexcept>
#include <string>

namespace SpeechRecognizer {

// A model that cannot be loaded or input that cannot be recognised. what() is an English
// sentence that says what happened; kind() tells the cases apart, and path() and detail()
// hold the parts of the sentence that a caller may put into words of its own.
class SpeechRecognizerError : public std::runtime_error {
public:
    enum class Kind {
        unreadableModel, // the model file cannot be opened or read; detail() is the system's reason
        damagedModel,    // the model file is not a usable speech model
        invalidAudio,    // no samples, or samples that are not numbers
        unknownLanguage, // the model has no token for the language; detail() is its code
        decodingFailed,  // the decoder was given more or other tokens than it can take
    };

    SpeechRecognizerError(Kind kind, const std::string& message, std::string path = {}, std::string detail = {});

    Kind kind() const { return kind_; }
    // The model file, when the error is about one.
    const std::string& path() const { return path_; }
    const std::string& detail() const { return detail_; }

private:
    Kind kind_;
    std::string path_;
    std::string detail_;
};

} // namespace SpeechRecognizer
