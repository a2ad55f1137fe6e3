/*
 * Decodes ids one at a time, carrying bytes that are not yet consumed in pending_ until later ids
 * or finish() settle them.
 */
#include "Tokenizers/StreamingDecoder.h"

#include "Tokenizers/Tokenizer.h"
#include "Tokenizers/Utf8.h"

namespace Tokenizers {

StreamingDecoder::StreamingDecoder(const Tokenizer& tokenizer, bool skipSpecialTokens)
    : tokenizer_(tokenizer), skipSpecialTokens_(skipSpecialTokens)
{
}

std::string StreamingDecoder::append(int id)
{
    pending_ += tokenizer_.bytesOf(id, skipSpecialTokens_);
    size_t consumed = 0;
    std::string text = Utf8::decodeLossy(pending_, false, &consumed);
    // A character can span tokens, such as C3 then A9 for "é", so the unconsumed tail must stay.
    pending_.erase(0, consumed);
    return text;
}

std::string StreamingDecoder::finish()
{
    std::string text = Utf8::decodeLossy(pending_);
    pending_.clear();
    return text;
}

} // namespace Tokenizers
