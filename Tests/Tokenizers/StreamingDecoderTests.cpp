/*
 * Checks that text decoded token by token equals text decoded whole, even when a character's bytes
 * are split between tokens. The first test pins down the lossy UTF-8 decoding, which streamed then
 * uses to check each piece, and the last one streams through two tokenizers and ends a stream in
 * the middle of a character.
 */
#include "Support/TestData.h"
#include "Tokenizers/StreamingDecoder.h"
#include "Tokenizers/TokenizerJson.h"
#include "Tokenizers/Utf8.h"
#include "Tokenizers/WhisperTokenizer.h"

#include <gtest/gtest.h>

using namespace Tokenizers;

namespace {

const std::string replacement = "\xEF\xBF\xBD";

struct LossyCase {
    std::string bytes;
    std::string text;
};

// Streams ids one by one; every piece must already be valid UTF-8.
std::string streamed(const Tokenizer& tokenizer, const std::vector<int>& ids, bool skipSpecial, int* heldBack)
{
    StreamingDecoder decoder(tokenizer, skipSpecial);
    std::string text;
    for (const int id : ids) {
        const std::string piece = decoder.append(id);
        // Lossy decoding changes only ill-formed bytes, so a piece that comes back unchanged is
        // valid.
        EXPECT_EQ(Utf8::decodeLossy(piece), piece);
        // An empty piece means the bytes so far end inside a character. The count is added to the
        // caller's, not reset.
        if (piece.empty())
            ++*heldBack;
        text += piece;
    }
    return text + decoder.finish();
}

} // namespace

TEST(Utf8, ReplacesEachIllFormedSubpart)
{
    // A cut-off sequence that began correctly gives one replacement, as E2 82 does, while bytes
    // that cannot begin or continue a character are replaced one by one.
    const std::vector<LossyCase> cases{
        {"Grüße 😀", "Grüße 😀"},
        {"a\x80z", "a" + replacement + "z"},
        {"\xC0\x80", replacement + replacement},                                     // overlong
        {"\xED\xA0\x80", replacement + replacement + replacement},                   // surrogate
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement}, // above U+10FFFF
        {"\xE2\x82Z", replacement + "Z"},                                            // truncated, then ASCII
        {"x\xF0\x9F\x98", "x" + replacement},                                        // truncated at the end
        {"\xFF\xFE", replacement + replacement},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(Utf8::decodeLossy(bytes), text);

    // With false, an unfinished character at the end is left unconsumed for more bytes to
    // complete. A stray 0x80 can never be completed, so it is replaced at once and counted, giving
    // 2.
    size_t consumed = 0;
    EXPECT_EQ(Utf8::decodeLossy("a\xF0\x9F\x98", false, &consumed), "a");
    EXPECT_EQ(consumed, 1u);
    EXPECT_EQ(Utf8::decodeLossy("a\x80\xF0", false, &consumed), "a" + replacement);
    EXPECT_EQ(consumed, 2u);
}

TEST(StreamingDecoder, HoldsBackSplitCharactersAndMatchesWholeDecoding)
{
    ELLOWMARCH_REQUIRE_TESTDATA("whisper/multilingual.tiktoken");
    ELLOWMARCH_REQUIRE_TESTDATA("qwen3/tokenizer.json");
    const WhisperTokenizer whisper =
        WhisperTokenizer::fromTiktokenFile(TestData::path("whisper/multilingual.tiktoken"), 51865);
    const Tokenizer qwen = TokenizerJson::read(TestData::path("qwen3/tokenizer.json"));
    const std::string text = " 👨\u200d👩\u200d👧 Grüße aus 東京 🇩🇪!";
    for (const Tokenizer* tokenizer : {&whisper.tokenizer(), &qwen}) {
        const std::vector<int> ids = tokenizer->encodeOrdinary(text);
        int heldBack = 0;
        EXPECT_EQ(streamed(*tokenizer, ids, true, &heldBack), text);
        // Without a split character in the ids, the comparison above would prove nothing about
        // holding back.
        EXPECT_GT(heldBack, 0);
    }

    int heldBack = 0;
    std::vector<int> turn = qwen.encode("<|im_start|>Hi 😀<|im_end|>");
    EXPECT_EQ(streamed(qwen, turn, true, &heldBack), "Hi 😀");
    EXPECT_EQ(streamed(qwen, turn, false, &heldBack), "<|im_start|>Hi 😀<|im_end|>");

    const std::vector<int> emoji = whisper.encode("😀");
    // The first token must hold only part of the emoji, or append would return it whole.
    ASSERT_GT(emoji.size(), 1u);
    StreamingDecoder decoder(whisper.tokenizer(), true);
    EXPECT_EQ(decoder.append(emoji.front()), "");
    EXPECT_EQ(decoder.finish(), replacement);
    // The first finish has already given up the held bytes.
    EXPECT_EQ(decoder.finish(), "");
}
