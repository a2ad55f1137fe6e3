/*
 * Builds the network once as a list of thread-pool phases and then replays that list for each
 * token. The constructor fills phases_ through buildPhases() and addLayer(); run() sets the cache,
 * position, rotary angles and residual stream that the stored lambdas read, then hands the list to
 * the pool. rounded_ is the hand-over between phases: the step after one phase fills it and the
 * projections of the next read it, so the phases must keep their order. Items of one phase write
 * separate ranges of the shared buffers and need no lock among themselves. Since those buffers are
 * members, one object can serve one run at a time.
 */
#include "LanguageModel/DecoderStep.h"

#include "LanguageModel/KeyValueCache.h"
#include "LanguageModel/ModelWeights.h"
#include "TensorKernels/Attention.h"
#include "TensorKernels/GroupQuantizedMatMul.h"
#include "TensorKernels/RotaryEmbedding.h"
#include "TensorKernels/VectorKernels.h"

#include <algorithm>

namespace LanguageModel {

using namespace TensorKernels;

namespace {

// Parts per thread of a projection: enough to even out the threads, few enough that each
// part streams a long run of rows.
constexpr std::size_t partsPerThread = 3;
// The output head is many times larger than a layer's projections: with three parts a
// thread, each of its last parts would stream for about half a millisecond while the other
// threads wait for it to end the step.
constexpr std::size_t vocabularyPartsPerThread = 16;
// Lower bound on the rows of a part, so a small matrix gets fewer parts than split() was asked
// for: 256 rows for 24 parts would be 11 rows each, and become 16 parts of 16.
constexpr std::size_t smallestPart = 16;

// Each head of `heads` heads side by side normalised on its own and turned to its
// position, in place.
void prepareHeads(float* x, std::size_t heads, std::size_t headDim, const std::vector<float>& norm, float eps,
                  const RotaryEmbedding& rope)
{
    // The same headDim weights serve each head, and the result overwrites its input.
    for (std::size_t h = 0; h < heads; ++h)
        VectorKernels::rmsNorm(x + h * headDim, headDim, norm.data(), eps, x + h * headDim);
    // Index 0 because run() builds the angles for a single position, the current one.
    rope.rotate(x, heads, 0);
}

} // namespace

// The last part takes what is left: 100 rows at 16 per item make 7 items, and item 6 starts at row
// 96 with 4 rows. The item must be below items(), or the unsigned subtraction wraps around.
std::size_t DecoderStep::Rows::count(std::size_t item) const
{
    return std::min(perItem, rows - first(item));
}

// attended_ takes its size from queries_, which works because queries_ is declared before it. The
// phases capture this object and references into the weights, so the weights must outlive it and
// it must stay at its address.
DecoderStep::DecoderStep(ThreadPool& pool, const ModelWeights& weights)
    : pool_(pool),
      weights_(weights),
      x_(weights.config().hiddenSize),
      normed_(weights.config().hiddenSize),
      queries_(weights.config().headCount * weights.config().headDim),
      attended_(queries_.size()),
      gate_(weights.config().intermediateSize),
      up_(weights.config().intermediateSize),
      logits_(weights.config().vocabularySize)
{
    buildPhases();
}

// Both divisions round up, so no row is left over. With 8 threads and 3 parts each, 2560 rows go
// into 24 parts of 107 rows, the last one holding 99.
DecoderStep::Rows DecoderStep::split(std::size_t rows, std::size_t perThread) const
{
    const std::size_t parts = perThread * static_cast<std::size_t>(pool_.size());
    return {rows, std::max(smallestPart, (rows + parts - 1) / parts)};
}

// The returned reference points to logits_, which the next run overwrites.
const std::vector<float>& DecoderStep::run(int token, KeyValueCache& cache)
{
    const ModelConfig& c = weights_.config();
    cache_ = &cache;
    position_ = cache.size();
    // The new row must exist before the phases start, because the key and value projections write
    // straight into it.
    cache.resize(position_ + 1);
    rope_.emplace(c.headDim, c.ropeTheta, position_, 1);
    weights_.embedding.dequantizeRow(static_cast<std::size_t>(token), x_.data());
    // The first phase has no phase before it to prepare its input, so that happens here.
    normalize(weights_.layers.front().inputNorm);
    pool_.run(phases_);
    return logits_;
}

// x_ itself stays unnormalised, since later projections are added to it; only the copy in normed_
// is scaled and rounded.
void DecoderStep::normalize(const std::vector<float>& weight)
{
    VectorKernels::rmsNorm(x_.data(), x_.size(), weight.data(), weights_.config().rmsNormEps, normed_.data());
    rounded_.quantize(pool_, normed_.data(), 1, normed_.size());
}

void DecoderStep::buildPhases()
{
    for (std::size_t layer = 0; layer < weights_.layers.size(); ++layer)
        addLayer(layer);
    // addLayer() leaves the step after the last layer's final phase empty, and the final norm
    // takes that place. There must be at least one layer, here and for front() in run().
    phases_.back().after = [this] { normalize(weights_.finalNorm); };
    const Rows vocabulary = split(weights_.outputHead.rows, vocabularyPartsPerThread);
    phases_.push_back({vocabulary.items(),
                       [this, vocabulary](std::size_t item) {
                           GroupQuantizedMatMul::rows(weights_.outputHead, rounded_, vocabulary.first(item),
                                                      vocabulary.count(item), logits_.data() + vocabulary.first(item));
                       },
                       {},
                       {}});
}

// Appends the layer's five phases: query/key/value, attention, attention output, gate/up and down.
// What the lambdas hold by reference lives in the weights; local sizes and splits are copied, as
// they are gone when the phases run.
void DecoderStep::addLayer(std::size_t layer)
{
    const ModelConfig& c = weights_.config();
    const DecoderLayer& l = weights_.layers[layer];
    const std::size_t headDim = c.headDim;
    // Must equal the width the cache was built with, since it is the distance between two
    // positions in the cache.
    const std::size_t keyValueWidth = c.keyValueHeadCount * headDim;
    const Rows queryRows = split(l.query.rows, partsPerThread);
    const Rows keyValueRows = split(keyValueWidth, partsPerThread);
    const Rows hiddenRows = split(c.hiddenSize, partsPerThread);
    const Rows wideRows = split(c.intermediateSize, partsPerThread);

    // Rows of a projection of the rounded input added to the residual stream.
    const auto intoResidual = [this](const GroupQuantizedMatrix& w, Rows rows) {
        return [this, &w, rows](std::size_t item) {
            // Each thread keeps its scratch buffer from item to item. Adding to x_ while other
            // items still run is possible because the projections read rounded_, not x_.
            thread_local std::vector<float> part;
            part.resize(rows.count(item));
            GroupQuantizedMatMul::rows(w, rounded_, rows.first(item), part.size(), part.data());
            VectorKernels::add(x_.data() + rows.first(item), part.data(), part.size());
        };
    };

    // Query, key and value; the key and value go straight into the cache's row.
    phases_.push_back({queryRows.items() + 2 * keyValueRows.items(),
                       [this, &l, layer, queryRows, keyValueRows, keyValueWidth](std::size_t item) {
                           // Query parts come first, then key parts, then value parts. With 12
                           // query and 6 key parts, item 20 becomes 8 after the subtraction, which
                           // is past the keys, and so is value part 2.
                           if (item < queryRows.items()) {
                               GroupQuantizedMatMul::rows(l.query, rounded_, queryRows.first(item),
                                                          queryRows.count(item),
                                                          queries_.data() + queryRows.first(item));
                               return;
                           }
                           item -= queryRows.items();
                           const bool key = item < keyValueRows.items();
                           item %= keyValueRows.items();
                           // The pointer is fetched on each run, as growing the cache may have
                           // moved its rows.
                           float* row = (key ? cache_->keys(layer) : cache_->values(layer)) + position_ * keyValueWidth;
                           GroupQuantizedMatMul::rows(key ? l.key : l.value, rounded_, keyValueRows.first(item),
                                                      keyValueRows.count(item), row + keyValueRows.first(item));
                       },
                       [this, &l, &c, layer, headDim, keyValueWidth] {
                           // A part may end in the middle of a head, so the norms wait until all
                           // parts are done. Values are neither normalised nor rotated.
                           prepareHeads(queries_.data(), c.headCount, headDim, l.queryNorm, c.rmsNormEps, *rope_);
                           prepareHeads(cache_->keys(layer) + position_ * keyValueWidth, c.keyValueHeadCount, headDim,
                                        l.keyNorm, c.rmsNormEps, *rope_);
                       },
                       {}});
    // Attention, a key/value head per item with the query heads that read it.
    phases_.push_back({c.keyValueHeadCount,
                       [this, &c, layer, headDim, keyValueWidth](std::size_t head) {
                           // With 16 query heads, 8 key/value heads and headDim 128, head 3 has
                           // column 384 and serves query heads 6 and 7, which start at 768. The
                           // position_ + 1 rows include the current token's own.
                           const std::size_t group = c.headCount / c.keyValueHeadCount;
                           const std::size_t column = head * headDim;
                           Attention::queryGroup(queries_.data() + group * column, group, cache_->keys(layer) + column,
                                                 cache_->values(layer) + column, position_ + 1, keyValueWidth, headDim,
                                                 attended_.data() + group * column);
                       },
                       [this] { rounded_.quantize(pool_, attended_.data(), 1, attended_.size()); },
                       {}});
    // The norm for the feed-forward block has to follow this phase, because it reads the residual
    // stream with the whole attention output added.
    phases_.push_back(
        {hiddenRows.items(), intoResidual(l.output, hiddenRows), [this, &l] { normalize(l.postAttentionNorm); }, {}});
    // Feed-forward: gate and up, SwiGLU, down into the residual stream.
    phases_.push_back({2 * wideRows.items(),
                       [this, &l, wideRows](std::size_t item) {
                           // The first half of the items is the gate, the second half up: of 2 x
                           // 24 items, item 30 is part 6 of up. The choice must be made before the
                           // modulo removes it.
                           const bool gate = item < wideRows.items();
                           item %= wideRows.items();
                           GroupQuantizedMatMul::rows(gate ? l.gate : l.up, rounded_, wideRows.first(item),
                                                      wideRows.count(item),
                                                      (gate ? gate_ : up_).data() + wideRows.first(item));
                       },
                       [this] {
                           // Needs both projections complete; gate_ then holds the input of the
                           // down projection.
                           VectorKernels::swiglu(gate_.data(), up_.data(), gate_.size());
                           rounded_.quantize(pool_, gate_.data(), 1, gate_.size());
                       },
                       {}});
    phases_.push_back({hiddenRows.items(), intoResidual(l.down, hiddenRows), {}, {}});
    // The last layer has no successor, so buildPhases() fills in its step.
    if (layer + 1 < weights_.layers.size()) {
        const DecoderLayer& next = weights_.layers[layer + 1];
        phases_.back().after = [this, &next] { normalize(next.inputNorm); };
    }
}

} // namespace LanguageModel
