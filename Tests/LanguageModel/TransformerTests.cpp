#include "Support/Golden.h"

#include "LanguageModel/KeyValueCache.h"
#include "LanguageModel/ModelError.h"
#include "LanguageModel/ModelWeights.h"
#include "LanguageModel/Testing/SyntheticModel.h"
#include "LanguageModel/Transformer.h"
#include "TensorKernels/CpuFeatures.h"
#include "TensorKernels/ThreadPool.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace LanguageModel {

namespace {

// The model of qwen3_reference.py, stored four ways that must all compute the same.
struct Variant {
    const char* name;
    bool float16Scales;
    int shards;
    bool portableKernels;
};

const Golden& golden()
{
    static const Golden values(QStringLiteral(ELLOWMARCH_LANGUAGE_GOLDEN_DIR "/qwen3.txt"));
    return values;
}

std::vector<int> ints(const std::string& key)
{
    return golden().ints(key);
}

int argMax(const float* logits, std::size_t n)
{
    return static_cast<int>(std::max_element(logits, logits + n) - logits);
}

KeyValueCache cacheFor(const ModelWeights& w)
{
    return KeyValueCache(w.config().layerCount, w.config().keyValueHeadCount * w.config().headDim);
}

class GoldenModel : public testing::TestWithParam<Variant> {
protected:
    void SetUp() override
    {
        if (GetParam().portableKernels)
            TensorKernels::CpuFeatures::holdTo(TensorKernels::CpuFeatures::Kernels::portable);
        SyntheticModel model;
        model.float16Scales = GetParam().float16Scales;
        model.shards = GetParam().shards;
        model.write(dir_.path().toStdString());
        weights_ = std::make_unique<ModelWeights>(dir_.path().toStdString());
    }
    void TearDown() override { TensorKernels::CpuFeatures::holdTo(TensorKernels::CpuFeatures::Kernels::avx512Vnni); }

    QTemporaryDir dir_;
    std::unique_ptr<ModelWeights> weights_;
    TensorKernels::ThreadPool pool_{3};
};

// The reference rounds the inputs of each layer to int8 as the kernels do, in float64
// where the engine computes in float32 (with a polynomial exp on AVX2). Nearly every
// logit agrees to 1e-4; now and then an input lands on the other side of a rounding step,
// which this random network carries on to the logits of that position as a few
// hundredths. A fault in the network (positions, heads, norms, layout) moves the logits by
// whole units.
struct Difference {
    double largest = 0.0;
    double mean = 0.0;
};

Difference difference(const float* logits, const double* expected, std::size_t n)
{
    Difference d;
    for (std::size_t i = 0; i < n; ++i) {
        const double delta = std::fabs(logits[i] - expected[i]);
        d.largest = std::max(d.largest, delta);
        d.mean += delta / static_cast<double>(n);
    }
    return d;
}

} // namespace

TEST_P(GoldenModel, LogitsMatchTheReference)
{
    Transformer network(*weights_, pool_);
    KeyValueCache cache = cacheFor(*weights_);
    const std::vector<int> prompt = ints("prompt");
    const std::vector<float> logits = network.forward(prompt, cache, Transformer::Logits::everyToken);
    const std::size_t vocabulary = weights_->config().vocabularySize;
    ASSERT_EQ(logits.size(), prompt.size() * vocabulary);
    EXPECT_EQ(cache.size(), prompt.size());

    const Difference last =
        difference(logits.data() + (prompt.size() - 1) * vocabulary, golden().values("last_logits").data(), vocabulary);
    EXPECT_LT(last.mean, 0.04);
    EXPECT_LT(last.largest, 0.15);
    const std::vector<double>& leading = golden().values("leading_logits");
    for (std::size_t p = 0; p < prompt.size(); ++p) {
        const Difference d = difference(logits.data() + p * vocabulary, leading.data() + p * 16, 16);
        EXPECT_LT(d.mean, 0.04) << "position " << p;
        EXPECT_LT(d.largest, 0.15) << "position " << p;
    }
}

TEST_P(GoldenModel, GreedyDecodingWithTheCacheMatchesTheReference)
{
    Transformer network(*weights_, pool_);
    KeyValueCache cache = cacheFor(*weights_);
    std::vector<float> logits = network.forward(ints("prompt"), cache);
    std::vector<int> generated;
    for (std::size_t step = 0; step < ints("greedy").size(); ++step) {
        const int token = argMax(logits.data(), logits.size());
        generated.push_back(token);
        logits = network.forward(std::vector<int>{token}, cache);
    }
    EXPECT_EQ(generated, ints("greedy"));
}

INSTANTIATE_TEST_SUITE_P(Storage, GoldenModel,
                         testing::Values(Variant{"BFloat16", false, 1, false}, Variant{"Float16", true, 1, false},
                                         Variant{"Sharded", false, 3, false}, Variant{"Portable", false, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Transformer, CachedStepsEqualOneFullRecomputation)
{
    QTemporaryDir dir;
    SyntheticModel model;
    model.write(dir.path().toStdString());
    const ModelWeights weights(dir.path().toStdString());
    TensorKernels::ThreadPool pool(4);
    Transformer network(weights, pool);
    std::vector<int> tokens;
    for (int i = 0; i < 40; ++i)
        tokens.push_back((i * 37 + 5) % 320);

    KeyValueCache whole = cacheFor(weights);
    const std::vector<float> all = network.forward(tokens, whole, Transformer::Logits::everyToken);
    const std::size_t vocabulary = weights.config().vocabularySize;
    // In steps of 1, 3 and 16 tokens: the single-token and the batched kernels meet. They
    // sum in other orders, so an input may round to the other int8 step (see above).
    for (const std::size_t step : {1u, 3u, 16u}) {
        KeyValueCache cache = cacheFor(weights);
        for (std::size_t first = 0; first < tokens.size(); first += step) {
            const std::size_t count = std::min(step, tokens.size() - first);
            const std::vector<float> logits =
                network.forward(std::span<const int>(tokens).subspan(first, count), cache);
            const float* expected = all.data() + (first + count - 1) * vocabulary;
            for (std::size_t i = 0; i < vocabulary; ++i)
                ASSERT_NEAR(logits[i], expected[i], 0.15) << "step " << step << " at " << first << " logit " << i;
        }
    }
}

TEST(Transformer, RefusesTokensOutsideTheVocabularyAndPositionsBeyondTheContext)
{
    QTemporaryDir dir;
    SyntheticModel model;
    model.layers = 1;
    model.maxPositions = 8;
    model.write(dir.path().toStdString());
    const ModelWeights weights(dir.path().toStdString());
    TensorKernels::ThreadPool pool(2);
    Transformer network(weights, pool);
    KeyValueCache cache = cacheFor(weights);
    EXPECT_THROW(network.forward(std::vector<int>{1, 320}, cache), ModelError);
    EXPECT_THROW(network.forward(std::vector<int>{-1}, cache), ModelError);
    EXPECT_EQ(cache.size(), 0u);
    network.forward(std::vector<int>(6, 1), cache);
    EXPECT_THROW(network.forward(std::vector<int>(3, 1), cache), ModelError);
    EXPECT_NO_THROW(network.forward(std::vector<int>(2, 1), cache));
}

} // namespace LanguageModel
