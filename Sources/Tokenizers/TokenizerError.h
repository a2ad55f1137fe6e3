#pragma once

#include <stdexcept>

namespace Tokenizers {

// Raised when a vocabulary, a merge list or a pre-split pattern cannot be loaded.
class TokenizerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Tokenizers
