/*
 * Loads a model together with its tokenizer and threads, and generates text with it. The public
 * generate() borrows a workspace of network buffers and cache, runs the prompt through the network
 * in steps, then samples one token at a time, decodes it and feeds it back. Each generation has
 * its workspace, sampler and decoder to itself; the one spare workspace passes between generations
 * under a mutex.
 */
#include "LanguageModel/ModelContainer.h"

#include "LanguageModel/KeyValueCache.h"
#include "LanguageModel/ModelError.h"
#include "LanguageModel/ModelWeights.h"
#include "LanguageModel/Sampler.h"
#include "LanguageModel/TensorFiles.h"
#include "LanguageModel/Transformer.h"
#include "TensorKernels/MappedFile.h"
#include "TensorKernels/ThreadPool.h"
#include "Tokenizers/StreamingDecoder.h"

#include <algorithm>
#include <chrono>

namespace LanguageModel {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// The cache holds one row per layer and position, as wide as all key/value heads together: 8 heads
// of 128 make 1024 floats.
struct ModelContainer::Workspace {
    Workspace(const ModelWeights& weights, TensorKernels::ThreadPool& pool)
        : network(weights, pool),
          cache(weights.config().layerCount, weights.config().keyValueHeadCount * weights.config().headDim)
    {
    }

    Transformer network;
    KeyValueCache cache;
};

ModelContainer::ModelContainer(std::unique_ptr<const ModelWeights> weights, Tokenizers::PretrainedTokenizer tokenizer,
                               const Options& options)
    : weights_(std::move(weights)),
      tokenizer_(std::move(tokenizer)),
      pool_(std::make_unique<TensorKernels::ThreadPool>(options.threadCount))
{
    // The three sources may name the same token; the set keeps it once.
    for (const int id : weights_->config().endOfSequenceIds)
        endTokens_.insert(id);
    if (const auto id = tokenizer_.endOfSequenceId())
        endTokens_.insert(*id);
    for (const std::string& token : options.extraEndTokens)
        if (const auto id = tokenizer_.tokenizer().tokenToId(token))
            endTokens_.insert(*id);
}

// Defined here because the unique_ptr members can only delete complete types, and the header
// merely declares them.
ModelContainer::~ModelContainer() = default;

std::shared_ptr<const ModelContainer> ModelContainer::load(const std::filesystem::path& folder,
                                                           Tokenizers::PretrainedTokenizer tokenizer,
                                                           const Options& options)
{
    auto weights = std::make_unique<const ModelWeights>(folder);
    // Only a surplus on the tokenizer's side is refused, since such tokens would have no row in
    // the weights. A model with more rows than the tokenizer has tokens is accepted.
    if (static_cast<std::size_t>(tokenizer.tokenizer().vocabularySize()) > weights->config().vocabularySize)
        throw ModelError("The language model's tokenizer knows more tokens than its weights.");
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<const ModelContainer> container(
        new ModelContainer(std::move(weights), std::move(tokenizer), options));
    // Comes after construction because the work runs on the container's own pool.
    for (const auto& file : container->weights().files().files())
        file->prefault(container->pool());
    return container;
}

std::vector<int> ModelContainer::prepare(std::string_view system, std::string_view user) const
{
    return tokenizer_.applyChatTemplate(system, user);
}

GenerationInfo ModelContainer::generate(std::span<const int> prompt, const GenerationParameters& parameters,
                                        const std::function<void(std::string_view)>& onText, std::stop_token stop) const
{
    if (prompt.empty())
        throw ModelError("The language model got an empty prompt.");
    // If the generation throws, for example out of onText, the workspace is destroyed with this
    // frame and the next caller builds a new one. A cancelled generation returns normally and its
    // workspace is kept.
    std::unique_ptr<Workspace> workspace = takeWorkspace();
    const GenerationInfo info = generate(*workspace, prompt, parameters, onText, std::move(stop));
    keepWorkspace(std::move(workspace));
    return info;
}

std::unique_ptr<ModelContainer::Workspace> ModelContainer::takeWorkspace() const
{
    {
        const std::lock_guard lock(workspaceMutex_);
        // Moving out leaves the member null, which tells other threads that the spare is taken.
        if (spareWorkspace_)
            return std::move(spareWorkspace_);
    }
    // Built outside the lock, so that the allocation does not hold up other generations.
    return std::make_unique<Workspace>(*weights_, *pool_);
}

void ModelContainer::keepWorkspace(std::unique_ptr<Workspace> workspace) const
{
    const std::lock_guard lock(workspaceMutex_);
    // At most one spare is kept. When two generations overlap, the one that finishes second finds
    // the place filled and its workspace is dropped.
    if (!spareWorkspace_)
        spareWorkspace_ = std::move(workspace);
}

GenerationInfo ModelContainer::generate(Workspace& workspace, std::span<const int> prompt,
                                        const GenerationParameters& parameters,
                                        const std::function<void(std::string_view)>& onText, std::stop_token stop) const
{
    GenerationInfo info;
    info.promptTokens = prompt.size();
    Transformer& network = workspace.network;
    KeyValueCache& cache = workspace.cache;
    // The workspace may still hold the rows of an earlier generation, and positions must start at
    // 0 again.
    cache.resize(0);
    // Room for the longest possible run, so that the rows do not move while tokens are added.
    cache.reserve(prompt.size() + parameters.maxTokens);

    const auto promptStart = std::chrono::steady_clock::now();
    // A step size of 0 would never advance the loop below.
    const std::size_t step = std::max<std::size_t>(parameters.prefillStepSize, 1);
    std::vector<float> logits;
    // A prompt of 1200 tokens with steps of 512 goes through as 512, 512 and 176. Each step
    // overwrites the logits, so sampling starts from those of the last one.
    for (std::size_t first = 0; first < prompt.size(); first += step) {
        if (stop.stop_requested()) {
            info.stop = GenerationInfo::Stop::cancelled;
            return info;
        }
        logits = network.forward(prompt.subspan(first, std::min(step, prompt.size() - first)), cache);
    }
    info.promptSeconds = secondsSince(promptStart);

    const auto generationStart = std::chrono::steady_clock::now();
    Sampler sampler(parameters);
    Tokenizers::StreamingDecoder decoder(tokenizer_.tokenizer(), true);
    // The result if the loop runs out by itself; the early exits replace it.
    info.stop = GenerationInfo::Stop::tokenLimit;
    while (info.generatedTokens < parameters.maxTokens) {
        if (stop.stop_requested()) {
            info.stop = GenerationInfo::Stop::cancelled;
            break;
        }
        const int token = sampler.sample(logits);
        // Tested before counting and decoding, so an end token is neither counted nor shown.
        if (endTokens_.count(token)) {
            info.stop = GenerationInfo::Stop::endOfSequence;
            break;
        }
        ++info.generatedTokens;
        const std::string piece = decoder.append(token);
        // The decoder may return nothing yet, for instance while a character is still incomplete.
        if (!piece.empty())
            onText(piece);
        // After the last allowed token no logits are needed, which saves one pass through the
        // network: a limit of 1 samples from the prompt's logits alone.
        if (info.generatedTokens < parameters.maxTokens)
            logits = network.forward(std::span<const int>(&token, 1), cache);
    }
    // Reached after a cancellation too, so text the decoder still held back is delivered however
    // the loop ended.
    const std::string rest = decoder.finish();
    if (!rest.empty())
        onText(rest);
    info.generationSeconds = secondsSince(generationStart);
    return info;
}

} // namespace LanguageModel
