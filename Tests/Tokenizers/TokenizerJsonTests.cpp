/*
 * Checks the reader of tokenizer.json files from two sides. Tests on the real Qwen file compare
 * exact ids and decoded texts, and share one tokenizer that qwen() loads at first use. Tests on
 * the small in-memory fixture need no data file: they take a valid JSON object, change one part of
 * it and hand the result to parse(), so a different outcome traces back to that part. Refusals are
 * expected as a TokenizerError whose message names the cause.
 */
#include "Support/TestData.h"
#include "Tokenizers/TokenizerError.h"
#include "Tokenizers/TokenizerJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using namespace Tokenizers;

namespace {

const QString qwenTokenizerFile = QStringLiteral("qwen3/tokenizer.json");

// The static is built at the first call, so the large file is read once for the whole test run. If
// reading throws, it stays unbuilt and the next call tries again. Tests place
// ELLOWMARCH_REQUIRE_TESTDATA ahead of their first call.
const Tokenizer& qwen()
{
    static const Tokenizer tokenizer = TokenizerJson::read(TestData::path(qwenTokenizerFile));
    return tokenizer;
}

struct KnownEncoding {
    std::string text;
    std::vector<int> ids;
};

// A byte-level vocabulary of a, b, c and space ("Ġ") in which "abc" is a token but the
// merges only ever build "a" + "bc".
QJsonObject fixture()
{
    // The ids run from 0 to 7 without a gap, and the added token "<end>" below continues them with
    // 8.
    const QJsonObject vocabulary{{"a", 0}, {"b", 1}, {"c", 2}, {"ab", 3}, {"bc", 4}, {"abc", 5}, {"Ġ", 6}, {"Ġa", 7}};
    // The position in this list is the priority, so "b" + "c" comes before "a" + "b". One merge is
    // written as a single string with a space and the others as pairs, which makes the parser read
    // both notations.
    const QJsonArray merges{QJsonArray{"b", "c"}, "ab c", QJsonArray{"a", "b"}, QJsonArray{"Ġ", "a"}};
    const QJsonObject byteLevel{{"type", "ByteLevel"}, {"add_prefix_space", false}, {"use_regex", false}};
    // A piece is a run of letters with at most one space in front, or a run of white space: "ab a"
    // splits into "ab" and " a". Merges do not cross the border between pieces.
    const QJsonObject split{{"type", "Split"},
                            {"pattern", QJsonObject{{"Regex", " ?\\p{L}+|\\s+"}}},
                            {"behavior", "Isolated"},
                            {"invert", false}};
    return {
        {"added_tokens", QJsonArray{QJsonObject{{"id", 8}, {"content", "<end>"}, {"special", true}}}},
        {"normalizer", QJsonValue()},
        {"pre_tokenizer", QJsonObject{{"type", "Sequence"}, {"pretokenizers", QJsonArray{split, byteLevel}}}},
        {"decoder", byteLevel},
        {"model", QJsonObject{{"type", "BPE"}, {"vocab", vocabulary}, {"merges", merges}, {"ignore_merges", false}}},
    };
}

// Goes through serialised text instead of handing over the object, so the fixtures take the way of
// a file's bytes.
Tokenizer parse(const QJsonObject& json)
{
    return TokenizerJson::parse(QJsonDocument(json).toJson());
}

// Replaces one entry of the "model" section and leaves the rest of the fixture valid. toObject()
// yields a copy, so the changed model has to be inserted again or the edit would be lost.
QJsonObject withModelValue(const QString& key, const QJsonValue& value)
{
    QJsonObject json = fixture();
    QJsonObject model = json.value("model").toObject();
    model.insert(key, value);
    json.insert("model", model);
    return json;
}

} // namespace

TEST(TokenizerJson, EncodesKnownTextsAndDecodesThemBack)
{
    ELLOWMARCH_REQUIRE_TESTDATA(qwenTokenizerFile);
    // Ids are compared one for one, since a wrong split can still decode to the right text: "\n\n"
    // has to be the single token 271, not 198 twice.
    const std::vector<KnownEncoding> cases{
        {"Hello world", {9707, 1879}},
        {"\n", {198}},
        {"\n\n", {271}},
        {"<think>\n\n</think>\n\n", {151667, 271, 151668, 271}},
        {"Hallo Welt, schöne Grüße!", {78078, 44966, 11, 91896, 94063, 23455, 0}},
        {"  two  spaces\n\n\nnewlines 12345", {220, 1378, 220, 12621, 1406, 931, 7969, 220, 16, 17, 18, 19, 20}},
        {"<|im_start|>system\nSYS<|im_end|>\n<|im_start|>user\nUSER<|im_end|>\n<|im_start|>assistant\n"
         "<think>\n\n</think>\n\n",
         {151644, 8948, 198, 37931, 151645, 198, 151644, 872, 198, 6448, 151645, 198, 151644, 77091, 198, 151667, 271,
          151668, 271}},
        // From reference_encoder.py, which shares no code with the engine: contractions
        // match in any case, digits split one by one, emoji sequences.
        {"DON'T STOP, I'M HERE", {84641, 17323, 45537, 11, 358, 27603, 19249}},
        {"١٢٣٤ Arabic digits", {149, 94, 149, 95, 149, 96, 149, 97, 34117, 18509}},
        {"line\u2028sep\u2029par", {1056, 378, 101, 28036, 378, 102, 1732}},
        {"👨\u200d👩\u200d👧\u200d👦 family", {145367, 378, 235, 145233, 378, 235, 145665, 378, 235, 145988, 2997}},
    };
    for (const auto& [text, ids] : cases) {
        EXPECT_EQ(qwen().encode(text), ids) << text;
        // With false the control tokens stay in the output; otherwise the chat markers would be
        // missing from the comparison.
        EXPECT_EQ(qwen().decode(ids, false), text) << text;
    }
}

TEST(TokenizerJson, NormalisesToNfcBeforeEncoding)
{
    ELLOWMARCH_REQUIRE_TESTDATA(qwenTokenizerFile);
    // The input spells ü as u followed by U+0308. Decoding these ids gives the composed letter, so
    // here the output differs from the input's bytes on purpose.
    const std::vector<int> composed{6464, 2391, 23455, 9421, 89266};
    EXPECT_EQ(qwen().encode("Gru\u0308ße aus Mu\u0308nchen"), composed);
    EXPECT_EQ(qwen().decode(composed, false), "Grüße aus München");
}

TEST(TokenizerJson, RoundTripsUmlautsEmojiAndCjk)
{
    ELLOWMARCH_REQUIRE_TESTDATA(qwenTokenizerFile);
    // Text comes back unchanged only if normalisation leaves it alone. The empty string is the
    // edge case: it has to come back empty.
    for (const std::string text : {"Äpfel, Öfen und Übermut: süß!", "👍🏽 done 🎉🇩🇪",
                                   "我们今天去北京。東京では雨です。한국어", "tabs\tand\r\nmore   spaces\u00a0", ""})
        EXPECT_EQ(qwen().decode(qwen().encode(text), false), text) << text;
}

TEST(TokenizerJson, SkipsOnlySpecialAddedTokensWhenAsked)
{
    ELLOWMARCH_REQUIRE_TESTDATA(qwenTokenizerFile);
    // Both <think> markers are added tokens without the special flag, so skipping special tokens
    // keeps them and drops <|im_end|> and <|endoftext|>.
    const std::vector<int> ids = qwen().encode("<think>x</think>Hi<|im_end|><|endoftext|>");
    EXPECT_EQ(qwen().decode(ids, true), "<think>x</think>Hi");
    EXPECT_EQ(qwen().decode(ids, false), "<think>x</think>Hi<|im_end|><|endoftext|>");
    // encodeOrdinary() does not look for markers. The text becomes ordinary tokens, which is why
    // it survives even a decode that skips special ones.
    const std::vector<int> plain = qwen().encodeOrdinary("<|im_end|>");
    EXPECT_EQ(std::count(plain.begin(), plain.end(), 151645), 0);
    EXPECT_EQ(qwen().decode(plain, true), "<|im_end|>");
    EXPECT_EQ(qwen().tokenToId("<|im_end|>"), 151645);
    EXPECT_EQ(qwen().idToToken(151668), "</think>");
    // 151668 is the last id in use. Ids start at 0, so the size is 151668 + 1 = 151669, and asking
    // for that id yields nothing.
    EXPECT_EQ(qwen().idToToken(151669), std::nullopt);
    EXPECT_EQ(qwen().vocabularySize(), 151669);
}

TEST(TokenizerJson, MergesByPairPriorityNotByConcatenation)
{
    const Tokenizer tokenizer = parse(fixture());
    // From a, b, c the first merge in the list joins b and c. What remains is a, bc, and no merge
    // joins those, giving 0 and 4 although "abc" has id 5.
    EXPECT_EQ(tokenizer.encode("abc"), (std::vector<int>{0, 4}));
    // In "ab" there is no c to take the b, so the third merge applies and gives 3. The piece " a"
    // becomes "Ġa", id 7, and "<end>" is matched whole as 8.
    EXPECT_EQ(tokenizer.encode("ab a<end>"), (std::vector<int>{3, 7, 8}));
    EXPECT_EQ(tokenizer.decode(std::vector<int>{0, 4, 7, 8}, true), "abc a");

    // With ignore_merges a piece that is itself in the vocabulary is taken whole, before the
    // merges are tried.
    const Tokenizer wholeFirst = parse(withModelValue("ignore_merges", true));
    EXPECT_EQ(wholeFirst.encode("abc"), std::vector<int>{5});
}

TEST(TokenizerJson, RefusesWhatItCannotReproduce)
{
    // Each case pairs a phrase that the error message must contain with a function that builds the
    // offending JSON.
    const std::vector<std::pair<std::string, std::function<QJsonObject()>>> cases{
        {"model type", [] { return withModelValue("type", "WordPiece"); }},
        {"byte fallback", [] { return withModelValue("byte_fallback", true); }},
        {"vocabulary entry",
         [] {
             // A byte-level vocabulary spells its tokens in a fixed alphabet of 256 characters,
             // one for each byte value, and "€" is not among them.
             return withModelValue("vocab", QJsonObject{{"€", 0}, {"a", 1}, {"b", 2}});
         }},
        // A tiny file asking for a table of four million entries.
        {"invalid id",
         [] {
             // A table indexed by id would need 4194303 + 1 = 4194304 slots for two tokens.
             return withModelValue("vocab", QJsonObject{{"a", 0}, {"b", 4194303}});
         }},
        {"malformed merge", [] { return withModelValue("merges", QJsonArray{"abc"}); }},
        {"normalizer",
         [] {
             QJsonObject json = fixture();
             json.insert("normalizer", QJsonObject{{"type", "NFKC"}});
             return json;
         }},
        {"pre-tokenizer",
         [] {
             QJsonObject json = fixture();
             json.insert("pre_tokenizer", QJsonObject{{"type", "Whitespace"}});
             return json;
         }},
        {"lstrip",
         [] {
             QJsonObject json = fixture();
             json.insert("added_tokens", QJsonArray{QJsonObject{{"id", 8}, {"content", "<end>"}, {"lstrip", true}}});
             return json;
         }},
        {"malformed added token",
         [] {
             // The fixture's vocabulary ends at id 7, so this id leaves a gap of millions behind
             // it.
             QJsonObject json = fixture();
             json.insert("added_tokens", QJsonArray{QJsonObject{{"id", 4194303}, {"content", "<end>"}}});
             return json;
         }},
    };
    for (const auto& [expected, json] : cases) {
        try {
            parse(json());
            // Reached when parse() accepts the input. Without it such a case would pass unnoticed;
            // as it does not end the test, the remaining cases still run.
            ADD_FAILURE() << "accepted: " << expected;
        } catch (const TokenizerError& error) {
            // Matching the phrase makes sure that the input was refused for the intended reason
            // and not for some other defect.
            EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(TokenizerJson::parse("{ not json"), TokenizerError);
    EXPECT_THROW(TokenizerJson::read(TestData::path("no/such/tokenizer.json")), TokenizerError);
}

TEST(TokenizerJson, ASplitPatternThatBacktracksWithoutBoundFailsInsteadOfHanging)
{
    QJsonObject json = fixture();
    // Every level taken out is a copy, so the edit is put back from the inside out: split, steps,
    // pre-tokenizer, document.
    QJsonObject preTokenizer = json.value("pre_tokenizer").toObject();
    QJsonArray steps = preTokenizer.value("pretokenizers").toArray();
    QJsonObject split = steps.at(0).toObject();
    // The nested repetition can divide a run of n characters into groups in 2^(n-1) ways, and a
    // backtracking matcher may try them all before it reports that no "x" follows.
    split.insert("pattern", QJsonObject{{"Regex", "(.+)+x"}});
    steps.replace(0, split);
    preTokenizer.insert("pretokenizers", steps);
    json.insert("pre_tokenizer", preTokenizer);
    // Built outside the try block: the pattern is valid and has to parse, and the failure belongs
    // to encode(). The same tokenizer is used again afterwards, so a failed call must leave it
    // usable.
    const Tokenizer tokenizer = parse(json);

    const std::string sentence = "a sentence of about seventy characters that the pattern never matches";
    try {
        tokenizer.encode(sentence);
        ADD_FAILURE() << "the runaway pattern finished";
    } catch (const TokenizerError& error) {
        EXPECT_NE(std::string(error.what()).find("gives up"), std::string::npos) << error.what();
    }
    // Where the pattern matches, the split still works; "x" is not in the vocabulary.
    EXPECT_EQ(tokenizer.encode("abcx"), (std::vector<int>{0, 4}));
}
