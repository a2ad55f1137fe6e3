/*
 * Runs a whole model container, from chat prompt to streamed text, on a small random model. The
 * fixture writes the model once into a temporary folder and links the real tokenizer files beside
 * it; the tests then load their containers from there. Expected answers come from greedy(), which
 * drives the network directly, so generate() is compared with a separate decoding loop. This needs
 * temperature 0, since sampled tokens could not be predicted that way.
 */
#include "Support/TestData.h"

#include "LanguageModel/KeyValueCache.h"
#include "LanguageModel/ModelContainer.h"
#include "LanguageModel/ModelError.h"
#include "LanguageModel/ModelWeights.h"
#include "LanguageModel/Testing/SyntheticModel.h"
#include "LanguageModel/Transformer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace LanguageModel {

namespace {

const QString qwenFolder = QStringLiteral("qwen3");

// A small random model with the real vocabulary, in a folder with the real tokenizer.
class Container : public testing::Test {
protected:
    // Runs once, before the first SetUp, so it has to look for the test data itself. Without the
    // data the folder stays unset, and SetUp asks for the same data before each test.
    static void SetUpTestSuite()
    {
        if (!TestData::exists(qwenFolder))
            return;
        const SyntheticModel model = SyntheticModel::withQwen3Vocabulary();
        folder() = std::filesystem::path(directory().path().toStdString());
        model.write(folder());
        for (const char* file : {"tokenizer.json", "tokenizer_config.json"})
            std::filesystem::create_symlink(TestData::path(qwenFolder + "/" + file).toStdString(), folder() / file);
    }

    void SetUp() override { ELLOWMARCH_REQUIRE_TESTDATA(qwenFolder); }

    // A function-local static, so the folder is made on first use and shared by the tests. It is
    // deleted with its contents when the program ends.
    static QTemporaryDir& directory()
    {
        static QTemporaryDir dir;
        return dir;
    }
    static std::filesystem::path& folder()
    {
        static std::filesystem::path path;
        return path;
    }

    static std::shared_ptr<const ModelContainer> load(std::vector<std::string> extraEndTokens = {})
    {
        return ModelContainer::load(folder(), tokenizer(), {2, std::move(extraEndTokens)});
    }

    static Tokenizers::PretrainedTokenizer tokenizer()
    {
        return Tokenizers::PretrainedTokenizer::fromFolder(QString::fromStdString(folder().string()));
    }

    // What arg max decoding yields, step by step through the network itself.
    static std::vector<int> greedy(const ModelContainer& model, const std::vector<int>& prompt, std::size_t count)
    {
        Transformer network(model.weights(), model.pool());
        // Room for one position's keys or values across the key-value heads: their count times the
        // width of a head.
        KeyValueCache cache(1, model.weights().config().keyValueHeadCount * model.weights().config().headDim);
        std::vector<float> logits = network.forward(prompt, cache);
        std::vector<int> tokens;
        while (tokens.size() < count) {
            // Among equal logits max_element picks the first, so the lowest token id wins a tie.
            tokens.push_back(static_cast<int>(std::max_element(logits.begin(), logits.end()) - logits.begin()));
            // Only the newest token is fed, because the cache already holds the positions before
            // it.
            logits = network.forward(std::vector<int>{tokens.back()}, cache);
        }
        return tokens;
    }

    static GenerationParameters argMax(std::size_t maxTokens)
    {
        GenerationParameters p;
        p.temperature = 0.0f;
        p.maxTokens = maxTokens;
        return p;
    }
};

} // namespace

TEST_F(Container, PreparesTheChatPromptWithReasoningOff)
{
    const auto model = load();
    // Three blocks open with 151644. The first two are closed by 151645, while the last stays open
    // for the model to continue.
    EXPECT_EQ(model->prepare("SYS", "USER"),
              (std::vector<int>{151644, 8948, 198, 37931, 151645, 198, 151644, 872, 198, 6448, 151645, 198, 151644,
                                77091, 198, 151667, 271, 151668, 271}));
    EXPECT_EQ(model->endTokens(), std::set<int>{151645});
}

TEST_F(Container, StreamsTheDecodedTextUpToTheTokenLimit)
{
    const auto model = load();
    const std::vector<int> prompt = model->prepare("Fix the grammar.", "this are a test");
    std::string text;
    const GenerationInfo info = model->generate(prompt, argMax(12), [&](std::string_view piece) { text += piece; });
    EXPECT_EQ(info.stop, GenerationInfo::Stop::tokenLimit);
    EXPECT_EQ(info.generatedTokens, 12u);
    EXPECT_EQ(info.promptTokens, prompt.size());
    // The pieces joined together have to equal the answer decoded in one go, so streaming may
    // neither lose nor repeat text.
    EXPECT_EQ(text, model->tokenizer().tokenizer().decode(greedy(*model, prompt, 12), true));

    // The same prompt fed in steps of 5 tokens leads to the same text.
    GenerationParameters stepped = argMax(12);
    stepped.prefillStepSize = 5;
    std::string steppedText;
    model->generate(prompt, stepped, [&](std::string_view piece) { steppedText += piece; });
    EXPECT_EQ(steppedText, text);
}

TEST_F(Container, StopsAtAnEndTokenWithoutShowingIt)
{
    const auto plain = load();
    const std::vector<int> prompt = plain->prepare("SYS", "USER");
    const std::vector<int> tokens = greedy(*plain, prompt, 8);
    // The end token: one that does not come earlier in the answer, so generation stops there.
    std::size_t end = tokens.size() - 1;
    // Walks back from the last token to one that has no earlier copy. With the tokens 4 9 4 9 4 4
    // 4 9 it passes indexes 7 to 2 and stops at 1, so one token is expected before the end. Index
    // 0 has nothing before it and ends the search at the latest.
    while (end > 0
           && std::find(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(end), tokens[end])
                  != tokens.begin() + static_cast<std::ptrdiff_t>(end))
        --end;
    // Extra end tokens are given to the container as text, so the id has to be turned back into
    // its token.
    const auto endToken = plain->tokenizer().tokenizer().idToToken(tokens[end]);
    ASSERT_TRUE(endToken);

    // The second name is in no vocabulary; loading has to succeed despite it.
    const auto model = load({*endToken, "<|no such token|>"});
    EXPECT_TRUE(model->endTokens().count(tokens[end]));
    std::string text;
    // The limit of 50 lies far beyond the 8 tokens examined, so the end token has to be what stops
    // the run.
    const GenerationInfo info = model->generate(prompt, argMax(50), [&](std::string_view piece) { text += piece; });
    EXPECT_EQ(info.stop, GenerationInfo::Stop::endOfSequence);
    // Index `end` is also the number of tokens before the end token, which itself is not counted.
    EXPECT_EQ(info.generatedTokens, end);
    EXPECT_EQ(text, model->tokenizer().tokenizer().decode(
                        std::vector<int>(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(end)), true));
}

TEST_F(Container, AStopRequestEndsTheGenerationBeforeTheNextStep)
{
    const auto model = load();
    const std::vector<int> prompt = model->prepare("SYS", "USER");
    // The stop is requested before generation starts, so no token may be produced and the callback
    // may not run.
    std::stop_source stop;
    stop.request_stop();
    int pieces = 0;
    GenerationInfo info = model->generate(
        prompt, argMax(20), [&](std::string_view) { ++pieces; }, stop.get_token());
    EXPECT_EQ(info.stop, GenerationInfo::Stop::cancelled);
    EXPECT_EQ(info.generatedTokens, 0u);

    // Needs a source of its own, as a stop request cannot be withdrawn. This one is made from
    // inside the callback, during generation; the test fixes no exact count, only that the limit
    // is not reached.
    std::stop_source later;
    info = model->generate(
        prompt, argMax(20), [&](std::string_view) { later.request_stop(); }, later.get_token());
    EXPECT_EQ(info.stop, GenerationInfo::Stop::cancelled);
    EXPECT_LT(info.generatedTokens, 20u);
    // Only the first generation counts into `pieces`, so this still speaks of that one.
    EXPECT_EQ(pieces, 0);

    // The cancelled generations leave nothing behind for the next one.
    std::string text;
    model->generate(prompt, argMax(12), [&](std::string_view piece) { text += piece; });
    EXPECT_EQ(text, model->tokenizer().tokenizer().decode(greedy(*model, prompt, 12), true));
}

TEST_F(Container, RefusesATokenizerLargerThanTheModel)
{
    QTemporaryDir dir;
    SyntheticModel small;
    small.layers = 1;
    small.write(dir.path().toStdString());
    // The shared tokenizer has the full vocabulary, while this model keeps its default size. Token
    // ids beyond the model's vocabulary would have no embedding, so loading has to fail rather
    // than a later generation.
    EXPECT_THROW(ModelContainer::load(dir.path().toStdString(), tokenizer(), {}), ModelError);
}

} // namespace LanguageModel
