#pragma once

#include "Tokenizers/PretrainedTokenizer.h"

class QString;

// The language-model runtime's tokenizer loader.
namespace TokenizerLoadAdapter {

// The tokenizer of a downloaded model folder (tokenizer.json and tokenizer_config.json).
// Throws Tokenizers::TokenizerError.
Tokenizers::PretrainedTokenizer load(const QString& folder);

} // namespace TokenizerLoadAdapter
