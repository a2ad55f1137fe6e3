/*
 * Checks the tokenizer read from a JSON file against known ids, in both directions. The tests'
 * cases run through one shared tokenizer, which is read on first use, after the check for its
 * file.
 */
#include "Support/TestData.h"
#include "Tokenizers/TokenizerError.h"
#include "Tokenizers/TokenizerJson.h"

#include <gtest/gtest.h>

using namespace Tokenizers;

namespace {

const QString qwenTokenizerFile = QStringLiteral("qwen3/tokenizer.json");

const Tokenizer& qwen()
{
    static const Tokenizer tokenizer = TokenizerJson::read(TestData::path(qwenTokenizerFile));
    return tokenizer;
}

struct KnownEncoding {
    std::string text;
    std::vector<int> ids;
};

} // namespace

TEST(TokenizerJson, EncodesKnownTextsAndDecodesThemBack)
{
    ELLOWMARCH_REQUIRE_TESTDATA(qwenTokenizerFile);
    // Of two spaces, the first is its own token, 220, and the second joins the word; each digit of
    // 12345 gets its own id.
    const std::vector<KnownEncoding> cases {
        { "Hello world", { 9707, 1879 } },
        { "\n", { 198 } },
        { "\n\n", { 271 } },
        { "<think>\n\n</think>\n\n", { 151667, 271, 151668, 271 } },
        { "Hallo Welt, schöne Grüße!", { 78078, 44966, 11, 91896, 94063, 23455, 0 } },
        { "  two  spaces\n\n\nnewlines 12345", { 220, 1378, 220, 12621, 1406, 931, 7969, 220, 16, 17, 18, 19, 20 } },
        { "<|im_start|>system\nSYS<|im_end|>\n<|im_start|>user\nUSER<|im_end|>\n<|im_start|>assistant\n"
          "<think>\n\n</think>\n\n",
          { 151644, 8948, 198, 37931, 151645, 198, 151644, 872, 198, 6448, 151645, 198, 151644, 77091, 198, 151667,
            271, 151668, 271 } },
    };
    for (const auto& [text, ids] : cases) {
        EXPECT_EQ(qwen().encode(text), ids) << text;
        // Passing false keeps the special tokens in the text, without which the marker cases could
        // not come back unchanged.
        EXPECT_EQ(qwen().decode(ids, false), text) << text;
    }
}
