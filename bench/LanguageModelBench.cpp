// Speed of the language model on a random-weight model with the real dimensions of
// Qwen3-1.7B (MLX 4-bit), against the same run's memory bandwidth: prompt processing of a
// 300-token prompt, generation per token, and a polish (300 prompt and 30 answer tokens).
// Usage: language_model_bench [model folder] [thread counts...]
#include "BenchSupport.h"

#include "LanguageModel/KeyValueCache.h"
#include "LanguageModel/ModelWeights.h"
#include "LanguageModel/TensorFiles.h"
#include "LanguageModel/Testing/SyntheticModel.h"
#include "LanguageModel/Transformer.h"
#include "TensorKernels/MappedFile.h"
#include "TensorKernels/ThreadPool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace LanguageModel;
using BenchSupport::bestOf;

namespace {

constexpr std::size_t promptTokens = 300;
constexpr std::size_t answerTokens = 30;

// The ids are computed, not random, so each run sees the same prompt: 13, 7932, 15851 and so on.
// The remainder keeps them below 151643; i = 20 gives 158393, which wraps to 6750.
std::vector<int> promptOf(std::size_t n)
{
    std::vector<int> tokens;
    for (std::size_t i = 0; i < n; ++i)
        tokens.push_back(static_cast<int>((i * 7919 + 13) % 151643));
    return tokens;
}

// Reserves 330 positions, the most a run below reaches, so the cache need not grow past its
// reservation while the clock runs.
KeyValueCache cacheFor(const ModelWeights& weights)
{
    KeyValueCache cache(weights.config().layerCount, weights.config().keyValueHeadCount * weights.config().headDim);
    cache.reserve(promptTokens + answerTokens);
    return cache;
}

// The index of the largest logit is the token id; of equal logits the first wins.
int argMax(const std::vector<float>& logits)
{
    return static_cast<int>(std::max_element(logits.begin(), logits.end()) - logits.begin());
}

void bench(const ModelWeights& weights, int threads)
{
    TensorKernels::ThreadPool pool(threads);
    // Touches the weight files before the first measurement, so that loading their pages does not
    // count in the bandwidth or in the times.
    for (const auto& file : weights.files().files())
        file->prefault(pool);
    const double bandwidth = BenchSupport::bandwidthGBs(pool);
    Transformer network(weights, pool);
    const std::vector<int> prompt = promptOf(promptTokens);

    // Each run starts from an empty cache, or the prompt would be appended to that of the run
    // before.
    const double promptTime = bestOf(3, [&] {
        KeyValueCache cache = cacheFor(weights);
        network.forward(prompt, cache);
    });

    // This prompt pass is not timed; it only fills the cache and yields the first token to feed.
    KeyValueCache cache = cacheFor(weights);
    int token = argMax(network.forward(prompt, cache));
    const std::size_t afterPrompt = cache.size();
    const double generationTime = bestOf(3, [&] {
        // Cuts the cache back to the prompt, so each run generates at positions 300 to 329 rather
        // than continuing from 330.
        cache.resize(afterPrompt);
        for (std::size_t i = 0; i < answerTokens; ++i)
            token = argMax(network.forward(std::vector<int>{token}, cache));
    });
    const double perToken = generationTime / answerTokens;
    // Counts the weight files as read once in full per token: 1 GB at 50 ms per token is 20 GB/s.
    const double streamed = static_cast<double>(weights.files().bytes()) / perToken / 1e9;

    const double polishTime = bestOf(3, [&] {
        KeyValueCache polish = cacheFor(weights);
        int next = argMax(network.forward(prompt, polish));
        // Starts at 1 because the prompt pass already gives the first answer token: 30 tokens take
        // 29 steps.
        for (std::size_t i = 1; i < answerTokens; ++i)
            next = argMax(network.forward(std::vector<int>{next}, polish));
    });

    std::printf("threads %2d  read bandwidth %6.1f GB/s\n", threads, bandwidth);
    std::printf("threads %2d  prompt of %zu tokens: %7.1f ms  %7.1f tokens/s  (%.2f ms per token)\n", threads,
                promptTokens, promptTime * 1e3, promptTokens / promptTime, promptTime * 1e3 / promptTokens);
    std::printf(
        "threads %2d  generation: %6.2f ms per token  %6.1f tokens/s  %6.1f GB/s weights  %3.0f%% of bandwidth\n",
        threads, perToken * 1e3, 1.0 / perToken, streamed, 100.0 * streamed / bandwidth);
    std::printf("threads %2d  prompt token %.1f times faster than a generated one\n", threads,
                perToken / (promptTime / promptTokens));
    std::printf("threads %2d  polish (%zu prompt + %zu answer tokens): %7.1f ms\n", threads, promptTokens, answerTokens,
                polishTime * 1e3);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::filesystem::path folder = argc > 1 ? argv[1] : "/tmp/ellowmarch-bench/qwen3-1.7b-4bit";
    // Only config.json is looked for: a folder that has it is used as it stands, and one without
    // it, even one named by the caller, gets the synthetic model written into it.
    if (!std::filesystem::exists(folder / "config.json")) {
        std::printf("writing %s ...\n", folder.c_str());
        SyntheticModel::qwen3_1_7B().write(folder);
    }
    const ModelWeights weights(folder);
    std::printf("weights %.1f MB\n", static_cast<double>(weights.files().bytes()) / 1e6);
    std::vector<int> threadCounts;
    for (int i = 2; i < argc; ++i)
        threadCounts.push_back(std::atoi(argv[i]));
    if (threadCounts.empty())
        threadCounts = {2, TensorKernels::ThreadPool::hardwareThreads()};
    for (const int threads : threadCounts)
        bench(weights, threads);
}
