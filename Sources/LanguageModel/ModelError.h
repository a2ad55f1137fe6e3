#pragma once

#include <stdexcept>

namespace LanguageModel {

// A language model that cannot be loaded or run; what() is a sentence fit to be shown
// to the user.
class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace LanguageModel
