/*
 * Turns vocabulary text back into raw bytes through a reverse table from character to byte, which
 * is built on first use and only read afterwards.
 */
#include "Tokenizers/ByteLevelAlphabet.h"

#include <QString>

#include <array>

namespace Tokenizers {

namespace {

constexpr bool printsAsItself(int byte)
{
    return (byte >= 0x21 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xAC) || (byte >= 0xAE && byte <= 0xFF);
}

struct Tables {
    std::array<int, 0x200> byteOfCharacter{};

    Tables()
    {
        byteOfCharacter.fill(-1);
        char16_t next = 0x100;
        // Ascending order matters, as each byte that does not print takes the next character: 0x00
        // becomes U+0100, 0x20 U+0120 and 0x7F U+0121.
        for (int byte = 0; byte < 256; ++byte) {
            const char16_t character = printsAsItself(byte) ? static_cast<char16_t>(byte) : next++;
            byteOfCharacter[character] = byte;
        }
    }
};

const Tables& tables()
{
    static const Tables instance;
    return instance;
}

} // namespace

std::optional<std::string> ByteLevelAlphabet::toBytes(const QString& text)
{
    const Tables& table = tables();
    std::string bytes;
    bytes.reserve(text.size());
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        // The bound is tested first, since a UTF-16 unit can reach 0xFFFF and the table ends at
        // 0x1FF.
        if (unit >= table.byteOfCharacter.size() || table.byteOfCharacter[unit] < 0)
            return std::nullopt;
        bytes += static_cast<char>(table.byteOfCharacter[unit]);
    }
    return bytes;
}

} // namespace Tokenizers
