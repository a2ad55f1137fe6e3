/*
 * Checks Whisper's tokenizer in both vocabulary sizes, 51865 and 51866. Text tests share one
 * tokenizer of the smaller size and compare exact ids and round trips. The others cover the
 * control tokens that follow the text tokens: their names, their ids, and that they vanish when
 * decoding. The layout test needs no vocabulary file, as it works from the size alone.
 */
#include "Support/TestData.h"
#include "Tokenizers/TokenizerError.h"
#include "Tokenizers/WhisperTokenizer.h"

#include <gtest/gtest.h>

using namespace Tokenizers;

namespace {

const QString vocabularyFile = QStringLiteral("whisper/multilingual.tiktoken");

// Loaded at the first call and then shared, so a test has to require the vocabulary file before it
// calls this.
const WhisperTokenizer& multilingual()
{
    static const WhisperTokenizer tokenizer = WhisperTokenizer::fromTiktokenFile(TestData::path(vocabularyFile), 51865);
    return tokenizer;
}

struct KnownEncoding {
    std::string text;
    std::vector<int> ids;
};

} // namespace

TEST(WhisperTokenizer, EncodesKnownTextsAndDecodesThemBack)
{
    ELLOWMARCH_REQUIRE_TESTDATA(vocabularyFile);
    // In "DON'T" the capital T does not count as a contraction, so D, ON, ' and T give 35, 1928, 6
    // and 51. The literal with \x0b is split in two because a "b" directly behind it would be read
    // as another hex digit.
    const std::vector<KnownEncoding> cases{
        {" ", {220}},
        {" Hello world", {2425, 1002}},
        {" Grüß Gott, wie geht's?", {38908, 2536, 19133, 11, 3355, 7095, 311, 30}},
        {" 12345 kg", {34466, 8465, 15696}},
        {"  two  spaces\n", {220, 732, 220, 7673, 198}},
        {" ♪♪ (music)", {9061, 522, 7572, 8}},
        {" Ellowmarch", {462, 1202, 76, 1178}},
        {" こんにちは", {14384, 3225, 35752}},
        // From reference_encoder.py, which shares no code with the engine: the split is
        // case-sensitive, and U+000B and U+0085 count as white space.
        {"DON'T STOP, I'M HERE", {35, 1928, 6, 51, 38344, 11, 286, 6, 44, 37438}},
        {"a \x0b"
         "b",
         {64, 220, 199, 65}},
        {"x \u0085y", {87, 220, 126, 227, 88}},
        {"١٢٣٤ Arabic digits", {149, 94, 149, 95, 149, 96, 149, 97, 19938, 27011}},
    };
    for (const auto& [text, ids] : cases) {
        EXPECT_EQ(multilingual().encode(text), ids) << text;
        // decode() has no flag for control tokens here: it drops them. Equality therefore also
        // shows that encode() produced none.
        EXPECT_EQ(multilingual().decode(ids), text) << text;
    }
}

TEST(WhisperTokenizer, RoundTripsUmlautsEmojiAndCjk)
{
    ELLOWMARCH_REQUIRE_TESTDATA(vocabularyFile);
    for (const std::string text : {" Äpfel, Öfen und Übermut: süß!", " 👍🏽 done 🎉🇩🇪",
                                   " 我们今天去北京。東京では雨です", "tabs\tand\r\nline\u2028breaks\u00a0nbsp", ""}) {
        const std::vector<int> ids = multilingual().encode(text);
        EXPECT_EQ(multilingual().decode(ids), text) << text;
        // Text has to stay below the control tokens, whatever it contains. For the empty text
        // there are no ids and the loop does nothing.
        for (const int id : ids)
            EXPECT_LT(id, WhisperSpecialTokens::textTokenCount) << text;
    }
}

TEST(WhisperTokenizer, TreatsMarkerTextAsPlainTextAndDropsControlTokensWhenDecoding)
{
    ELLOWMARCH_REQUIRE_TESTDATA(vocabularyFile);
    const WhisperSpecialTokens& special = multilingual().specialTokens();
    // Markers written out in a text must not turn into control tokens, or a spoken or typed
    // "<|endoftext|>" would end the sequence. They are encoded as ordinary characters and so come
    // back when decoding.
    const std::vector<int> ids = multilingual().encode("<|endoftext|><|de|>");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), special.endOfText), 0);
    EXPECT_EQ(multilingual().decode(ids), "<|endoftext|><|de|>");

    const std::vector<int> hello = multilingual().encode(" Hello world");
    // The sequence has the form the model works with: start, language, task, no timestamps, then
    // the text. Of all this decoding may return the text alone.
    std::vector<int> sequence{special.startOfTranscript, *special.languageToken("en"), special.transcribe,
                              special.noTimestamps};
    sequence.insert(sequence.end(), hello.begin(), hello.end());
    // Timestamps advance by 0.02 s, so this is 50364 + 100 = 50464, the mark for 2.00 s.
    sequence.push_back(special.timestampBegin + 100);
    sequence.push_back(special.endOfText);
    EXPECT_EQ(multilingual().decode(sequence), " Hello world");
}

TEST(WhisperTokenizer, NamesControlTokensForBothVocabularySizes)
{
    ELLOWMARCH_REQUIRE_TESTDATA(vocabularyFile);
    // The same vocabulary file serves both sizes; the size alone decides which control tokens are
    // appended.
    const WhisperTokenizer large = WhisperTokenizer::fromTiktokenFile(TestData::path(vocabularyFile), 51866);
    const Tokenizer& base = multilingual().tokenizer();
    EXPECT_EQ(base.tokenToId("<|de|>"), 50261);
    EXPECT_EQ(base.tokenToId("<|notimestamps|>"), 50363);
    EXPECT_EQ(base.tokenToId("<|yue|>"), std::nullopt);
    // The last id of the smaller vocabulary: 50364 + 1500 steps of 0.02 s is 30.00 s.
    EXPECT_EQ(base.idToToken(51864), "<|30.00|>");
    EXPECT_EQ(base.vocabularySize(), 51865);
    // The additional language takes the id that means translate in the smaller vocabulary, and
    // what follows moves up by one: "<|0.00|>" goes from 50364 to 50365.
    EXPECT_EQ(large.tokenizer().tokenToId("<|yue|>"), 50358);
    EXPECT_EQ(large.tokenizer().idToToken(50365), "<|0.00|>");
    EXPECT_EQ(large.tokenizer().idToToken(50366), "<|0.02|>");
    EXPECT_EQ(large.tokenizer().vocabularySize(), 51866);
    // The border between the two kinds: 50256 is the last text token and 50257 the first control
    // token.
    EXPECT_TRUE(large.tokenizer().isSpecial(50257));
    EXPECT_FALSE(large.tokenizer().isSpecial(50256));
}

TEST(WhisperSpecialTokens, LaysOutControlTokensByVocabularySize)
{
    struct Layout {
        int vocabularySize, languages, translate, transcribe, startOfLm, startOfPrevious, noSpeech, noTimestamps,
            timestampBegin;
    };
    // The language count sets the rest: languages start at 50259, so translate is 50259 + 99 =
    // 50358 or 50259 + 100 = 50359, and the later ids follow one by one.
    for (const Layout& expected : {Layout{51865, 99, 50358, 50359, 50360, 50361, 50362, 50363, 50364},
                                   Layout{51866, 100, 50359, 50360, 50361, 50362, 50363, 50364, 50365}}) {
        const auto tokens = WhisperSpecialTokens::forVocabularySize(expected.vocabularySize);
        // Ends the test when a layout is absent, which also covers the dereferences of v2 and v3
        // after the loop.
        ASSERT_TRUE(tokens);
        EXPECT_EQ(tokens->endOfText, 50257);
        EXPECT_EQ(tokens->startOfTranscript, 50258);
        EXPECT_EQ(tokens->firstLanguage, 50259);
        EXPECT_EQ(tokens->languageCount, expected.languages);
        EXPECT_EQ(tokens->translate, expected.translate);
        EXPECT_EQ(tokens->transcribe, expected.transcribe);
        EXPECT_EQ(tokens->startOfLm, expected.startOfLm);
        EXPECT_EQ(tokens->startOfPrevious, expected.startOfPrevious);
        EXPECT_EQ(tokens->noSpeech, expected.noSpeech);
        EXPECT_EQ(tokens->noTimestamps, expected.noTimestamps);
        EXPECT_EQ(tokens->timestampBegin, expected.timestampBegin);
        // The timestamps fill the vocabulary to its end: 51865 - 50364 = 1501 marks, from 0.00 to
        // 30.00 s with both ends included.
        EXPECT_EQ(tokens->timestampBegin + WhisperSpecialTokens::timestampCount, expected.vocabularySize);
        // There is one name for each id from endOfText on, 51865 - 50257 = 1608 in the smaller
        // layout.
        EXPECT_EQ(tokens->names().size(), static_cast<size_t>(expected.vocabularySize - 50257));
        EXPECT_EQ(tokens->languageToken("en"), 50259);
        EXPECT_EQ(tokens->languageToken("de"), 50261);
        EXPECT_EQ(tokens->languageToken("jw"), 50356);
        EXPECT_EQ(tokens->languageCode(50265), "fr");
        // translate directly follows the last language, so this probes the upper end of the
        // language range.
        EXPECT_EQ(tokens->languageCode(tokens->translate), std::nullopt);
    }
    const auto v2 = WhisperSpecialTokens::forVocabularySize(51865);
    const auto v3 = WhisperSpecialTokens::forVocabularySize(51866);
    EXPECT_EQ(v2->languageToken("yue"), std::nullopt);
    EXPECT_EQ(v3->languageToken("yue"), 50358);
    // A size without a known layout gives no value instead of a guess: 50257 leaves no room for
    // control tokens, and 51867 is one more than the larger layout.
    EXPECT_EQ(WhisperSpecialTokens::forVocabularySize(50257), std::nullopt);
    EXPECT_EQ(WhisperSpecialTokens::forVocabularySize(51867), std::nullopt);
    EXPECT_THROW(WhisperTokenizer({"a"}, 1000), TokenizerError);
}
