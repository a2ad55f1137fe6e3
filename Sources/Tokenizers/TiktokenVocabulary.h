#pragma once

#include <string>
#include <vector>

class QString;

namespace Tokenizers {

// Reads a ranked vocabulary: one "base64(token bytes) rank" per line. The result is
// indexed by rank; ranks that the file skips stay empty. No rank may reach the file's
// number of lines.
class TiktokenVocabulary {
public:
    static std::vector<std::string> read(const QString& path);          // throws TokenizerError
    static std::vector<std::string> parse(const std::string& contents); // throws TokenizerError
};

} // namespace Tokenizers
