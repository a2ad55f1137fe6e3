/*
 * Holds the Whisper and the Qwen tokenizer to the same promises through their common Tokenizer
 * interface. Both are loaded once into a shared constant, and each test runs over the list from
 * all(). The first test checks that ordinary encoding loses no byte, the second that concurrent
 * calls on one tokenizer give the results of sequential ones.
 */
#include "Support/TestData.h"
#include "Tokenizers/TokenizerJson.h"
#include "Tokenizers/WhisperTokenizer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Tokenizers;

namespace {

// Building this reads both files, so a test has to require both. all() hands out pointers into the
// object itself; they hold because the instance is static.
struct Vocabularies {
    WhisperTokenizer whisper =
        WhisperTokenizer::fromTiktokenFile(TestData::path("whisper/multilingual.tiktoken"), 51866);
    Tokenizer qwen = TokenizerJson::read(TestData::path("qwen3/tokenizer.json"));

    std::vector<const Tokenizer*> all() const { return {&whisper.tokenizer(), &qwen}; }
};

const Vocabularies& vocabularies()
{
    static const Vocabularies instance;
    return instance;
}

std::string tokenBytes(const Tokenizer& tokenizer, const std::vector<int>& ids)
{
    std::string bytes;
    for (const int id : ids)
        bytes += tokenizer.bytesOf(id, false);
    return bytes;
}

} // namespace

TEST(Tokenizer, KeepsEveryByteOfIllFormedText)
{
    ELLOWMARCH_REQUIRE_TESTDATA("whisper/multilingual.tiktoken");
    ELLOWMARCH_REQUIRE_TESTDATA("qwen3/tokenizer.json");
    // Among these are a byte that UTF-8 does not use, stray continuation bytes, and sequences cut
    // short by the end of the text, a space or a newline.
    for (const std::string text : {"a\xFFz", "\x80\x80 x", "caf\xC3", "\xF0\x9F\x98 's\xE2\x82\n", "\xC3\xA4\xA4 1"}) {
        for (const Tokenizer* tokenizer : vocabularies().all())
            EXPECT_EQ(tokenBytes(*tokenizer, tokenizer->encodeOrdinary(text)), text);
    }
}

TEST(Tokenizer, EncodesFromSeveralThreadsAsFromOne)
{
    ELLOWMARCH_REQUIRE_TESTDATA("whisper/multilingual.tiktoken");
    ELLOWMARCH_REQUIRE_TESTDATA("qwen3/tokenizer.json");
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i)
        texts.push_back(" Grüße " + std::to_string(i * 7919) + " aus 東京, take " + std::string(i % 13, 'x') + "😀");

    for (const Tokenizer* tokenizer : vocabularies().all()) {
        std::vector<std::vector<int>> expected;
        for (const std::string& text : texts)
            expected.push_back(tokenizer->encodeOrdinary(text));
        std::vector<std::thread> threads;
        // Each thread writes its own element, so the counters need no lock; they are read after
        // the join.
        std::vector<int> mismatches(4, 0);
        for (int t = 0; t < 4; ++t) {
            // t is captured by value, as the loop goes on changing it while the thread runs.
            threads.emplace_back([&, t] {
                for (int round = 0; round < 5; ++round) {
                    // The strides 1 to 4 put the threads on different texts at the same time: at i
                    // = 10 they encode texts 10, 20, 30 and 40.
                    for (size_t i = 0; i < texts.size(); ++i)
                        mismatches[t] += tokenizer->encodeOrdinary(texts[(i * (t + 1)) % texts.size()])
                                         != expected[(i * (t + 1)) % texts.size()];
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    }
}
