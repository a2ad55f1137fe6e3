/*
 * Tests token sampling by statistics: draws() samples the same logits many times and counts how
 * often each token comes up. The fixed seed from seeded() makes the counts repeatable, so
 * tolerances and exact set sizes do not fail by chance from run to run.
 */
#include "LanguageModel/Sampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace LanguageModel {

namespace {

std::map<int, int> draws(const GenerationParameters& parameters, const std::vector<float>& logits, int count)
{
    // One sampler serves all draws; a new one for each would restart from the same seed and repeat
    // its first token.
    Sampler sampler(parameters);
    std::map<int, int> seen;
    for (int i = 0; i < count; ++i)
        ++seen[sampler.sample(logits)];
    return seen;
}

GenerationParameters seeded(float temperature)
{
    GenerationParameters p;
    p.temperature = temperature;
    p.seed = 42;
    return p;
}

} // namespace

TEST(Sampler, DrawsFromTheSoftmaxAtTheTemperature)
{
    // At temperature 0.2 logits 0 and 0.2 differ by a factor e in probability.
    const std::vector<float> logits = {0.0f, 0.2f, -5.0f};
    // Expect about 14,600 draws of token 1 against 5,400 of token 0.
    const auto seen = draws(seeded(0.2f), logits, 20000);
    const double ratio = static_cast<double>(seen.at(1)) / seen.at(0);
    EXPECT_NEAR(ratio, std::exp(1.0), 0.15);
    EXPECT_LT(seen.count(2) ? seen.at(2) : 0, 20) << "e^-25 is next to never";
}

TEST(Sampler, AFixedSeedRepeatsAndTopPOfOneKeepsEveryToken)
{
    const std::vector<float> flat(8, 1.0f);
    Sampler first(seeded(0.2f));
    Sampler second(seeded(0.2f));
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(first.sample(flat), second.sample(flat));
    EXPECT_EQ(draws(seeded(0.2f), flat, 2000).size(), 8u);
}

TEST(Sampler, FiltersNarrowTheDraw)
{
    const std::vector<float> logits = {3.0f, 2.9f, 2.8f, 0.0f, -1.0f};
    GenerationParameters greedy = seeded(0.0f);
    EXPECT_EQ(draws(greedy, logits, 10), (std::map<int, int>{{0, 10}}));

    GenerationParameters topK = seeded(1.0f);
    topK.topK = 2;
    EXPECT_EQ(draws(topK, logits, 2000).size(), 2u);

    // The three leading tokens hold about 0.97 of the mass at temperature 1, two of them 0.68.
    GenerationParameters topP = seeded(1.0f);
    // Two tokens fall short of 0.8, so the third, which crosses it, has to stay in.
    topP.topP = 0.8f;
    const auto nucleus = draws(topP, logits, 2000);
    EXPECT_EQ(nucleus.size(), 3u);
    EXPECT_FALSE(nucleus.count(3));

    // Token 3 has e^-3 of the leader's probability, below a floor of 0.1.
    GenerationParameters minP = seeded(1.0f);
    // The third token has e^-0.2, about 0.82, of the leader's probability and stays.
    minP.minP = 0.1f;
    EXPECT_EQ(draws(minP, logits, 2000).size(), 3u);
}

} // namespace LanguageModel
