#include "Tokenizers/Utf8.h"

namespace Tokenizers::Utf8 {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct LeadByte {
    int length; // 0 for a byte that cannot start a sequence
    unsigned char secondLow;
    unsigned char secondHigh;
};

// The second byte's range depends on the lead byte: it excludes overlong forms,
// surrogates and code points above U+10FFFF.
LeadByte classify(unsigned char byte)
{
    if (byte < 0x80)
        return {1, 0, 0};
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, 0x80, 0xBF};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF};
    if (byte == 0xED)
        return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {3, 0x80, 0xBF};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4, 0x80, 0xBF};
    return {0, 0, 0};
}

// Number of bytes of a well-formed prefix of the sequence starting at bytes[0].
size_t wellFormedPrefix(std::string_view bytes, const LeadByte& lead)
{
    size_t length = 1;
    while (length < static_cast<size_t>(lead.length) && length < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[length]);
        const unsigned char low = length == 1 ? lead.secondLow : 0x80;
        const unsigned char high = length == 1 ? lead.secondHigh : 0xBF;
        if (byte < low || byte > high)
            break;
        ++length;
    }
    return length;
}

} // namespace

std::string decodeLossy(std::string_view bytes, bool atEnd, size_t* consumed)
{
    std::string text;
    text.reserve(bytes.size());
    size_t position = 0;
    while (position < bytes.size()) {
        const LeadByte lead = classify(static_cast<unsigned char>(bytes[position]));
        if (lead.length == 0) {
            text += replacement;
            ++position;
            continue;
        }
        const std::string_view rest = bytes.substr(position);
        const size_t length = wellFormedPrefix(rest, lead);
        if (length == static_cast<size_t>(lead.length)) {
            text += rest.substr(0, length);
        } else if (length == rest.size() && !atEnd) {
            break; // the sequence may still be completed by later bytes
        } else {
            text += replacement;
        }
        position += length;
    }
    if (consumed)
        *consumed = position;
    return text;
}

} // namespace Tokenizers::Utf8
