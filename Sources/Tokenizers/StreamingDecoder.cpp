#include "Tokenizers/StreamingDecoder.h"

#include "Tokenizers/Tokenizer.h"
#include "Tokenizers/Utf8.h"

namespace Tokenizers {

StreamingDecoder::StreamingDecoder(const Tokenizer& tokenizer, bool skipSpecialTokens)
    : m_tokenizer(tokenizer)
    , m_skipSpecialTokens(skipSpecialTokens)
{
}

std::string StreamingDecoder::append(int id)
{
    m_pending += m_tokenizer.bytesOf(id, m_skipSpecialTokens);
    size_t consumed = 0;
    std::string text = Utf8::decodeLossy(m_pending, false, &consumed);
    m_pending.erase(0, consumed);
    return text;
}

std::string StreamingDecoder::finish()
{
    std::string text = Utf8::decodeLossy(m_pending);
    m_pending.clear();
    return text;
}

} // namespace Tokenizers
