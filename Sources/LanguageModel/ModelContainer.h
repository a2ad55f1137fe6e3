#pragma once

#include "LanguageModel/GenerationInfo.h"
#include "LanguageModel/GenerationParameters.h"
#include "Tokenizers/PretrainedTokenizer.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace TensorKernels {
class ThreadPool;
}

namespace LanguageModel {

class ModelWeights;

// A loaded language model: weights, configuration and tokenizer together, with the threads
// that run it. Immutable once loaded, so any number of threads may generate at the same
// time; each generation keeps its own cache and sampler.
class ModelContainer {
public:
    struct Options {
        int threadCount = 0; // 0: one per hardware thread
        // Tokens that end a generation besides the configuration's and the tokenizer's
        // end-of-sequence tokens; those the vocabulary lacks are ignored.
        std::vector<std::string> extraEndTokens;
    };

    // Maps and checks the weights of `folder` and brings their pages into memory.
    // Throws ModelError.
    static std::shared_ptr<const ModelContainer>
    load(const std::filesystem::path& folder, Tokenizers::PretrainedTokenizer tokenizer, const Options& options);
    ~ModelContainer();

    // The prompt for one system and one user message, through the tokenizer's chat
    // template with reasoning off. Throws Tokenizers::TokenizerError.
    std::vector<int> prepare(std::string_view system, std::string_view user) const;

    // Continues the prompt until an end-of-sequence token, the token limit or a stop
    // request, which is checked before every step. Hands each piece of decoded text to
    // onText as it completes (special tokens dropped, characters never split). Throws
    // ModelError.
    GenerationInfo generate(std::span<const int> prompt, const GenerationParameters& parameters,
                            const std::function<void(std::string_view)>& onText, std::stop_token stop = {}) const;

    const ModelWeights& weights() const { return *weights_; }
    const Tokenizers::PretrainedTokenizer& tokenizer() const { return tokenizer_; }
    const std::set<int>& endTokens() const { return endTokens_; }
    TensorKernels::ThreadPool& pool() const { return *pool_; }

private:
    struct Workspace;

    ModelContainer(std::unique_ptr<const ModelWeights> weights, Tokenizers::PretrainedTokenizer tokenizer,
                   const Options& options);

    GenerationInfo generate(Workspace& workspace, std::span<const int> prompt, const GenerationParameters& parameters,
                            const std::function<void(std::string_view)>& onText, std::stop_token stop) const;
    // The last generation's network buffers and cache are kept for the next one, which then
    // writes into pages that are already mapped instead of faulting in a hundred megabytes
    // anew; a generation that finds them taken by another makes its own.
    std::unique_ptr<Workspace> takeWorkspace() const;
    void keepWorkspace(std::unique_ptr<Workspace> workspace) const;

    std::unique_ptr<const ModelWeights> weights_;
    Tokenizers::PretrainedTokenizer tokenizer_;
    std::set<int> endTokens_;
    std::unique_ptr<TensorKernels::ThreadPool> pool_;
    mutable std::mutex workspaceMutex_;
    mutable std::unique_ptr<Workspace> spareWorkspace_;
};

} // namespace LanguageModel
