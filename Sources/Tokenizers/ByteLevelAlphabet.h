#pragma once

#include <optional>
#include <string>

class QString;

namespace Tokenizers {

// The byte-to-character table of byte-level BPE vocabularies: every byte is written as a
// printable character (printable Latin-1 bytes as themselves, the other 68 bytes as
// U+0100 onwards), so vocabulary files can list arbitrary bytes as JSON strings.
class ByteLevelAlphabet {
public:
    // None when the text holds a character outside the table.
    static std::optional<std::string> toBytes(const QString& text);
};

} // namespace Tokenizers
