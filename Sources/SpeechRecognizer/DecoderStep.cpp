#include "SpeechRecognizer/DecoderStep.h"

#include "SpeechRecognizer/WhisperLayers.h"
#include "SpeechRecognizer/WhisperModel.h"
#include "TensorKernels/Attention.h"
#include "TensorKernels/MatMul.h"
#include "TensorKernels/QuantBlocks.h"
#include "TensorKernels/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SpeechRecognizer {

using namespace TensorKernels;

namespace {

// Parts per thread of a projection: enough to even out the threads, few enough that each
// part streams a long run of rows. The vocabulary projection, many times larger than the
// others, takes more: its last parts end the step, and while they run the other threads
// wait, past their short spin asleep, to be woken for the next token.
constexpr std::size_t partsPerThread = 3;
constexpr std::size_t vocabularyPartsPerThread = 12;
constexpr std::size_t smallestPart = 16;
constexpr float suppressedLogit = -std::numeric_limits<float>::infinity();
constexpr int phaseBits = 16;

// Runs of all steps, so that no thread takes the input it normalised for one step's run for
// another's.
std::atomic<std::uint64_t> runs{0};

// A thread's normalised residual: for the run and phase of its stamp.
struct NormalisedInput {
    std::uint64_t stamp = 0;
    std::vector<float> values;
    QuantizedRow quantized;
};
thread_local NormalisedInput normalisedInput;

std::span<const std::uint8_t> rowsOf(const WeightMatrix& weights, std::size_t first, std::size_t count)
{
    return {weights.row(first), count * weights.rowBytes()};
}

} // namespace

DecoderStep::DecoderStep(ThreadPool& pool, const WhisperModel& model)
    : pool_(pool),
      model_(model),
      width_(static_cast<std::size_t>(model.hyper().textState)),
      heads_(static_cast<std::size_t>(model.hyper().textHeads)),
      x_(width_),
      quantizedAttended_(width_),
      quantizedHidden_(4 * width_),
      query_(width_),
      headParts_(heads_),
      attended_(width_),
      hidden_(4 * width_),
      logits_(model.tokenEmbedding.rows)
{
    buildPhases();
}

std::function<std::span<const std::uint8_t>(std::size_t)> DecoderStep::itemRows(const WeightMatrix& weights, Rows rows)
{
    return [&weights, rows](std::size_t item) { return rowsOf(weights, rows.first(item), rows.count(item)); };
}

DecoderStep::Rows DecoderStep::split(std::size_t rows, std::size_t perThread, std::size_t multiple) const
{
    const std::size_t parts = perThread * static_cast<std::size_t>(pool_.size());
    const std::size_t perItem = std::max(smallestPart, (rows + parts - 1) / parts);
    return {rows, (perItem + multiple - 1) / multiple * multiple};
}

const std::vector<float>& DecoderStep::run(const std::vector<float>& x, std::size_t position, const Caches& caches,
                                           std::span<const int> suppressed)
{
    x_ = x;
    position_ = position;
    caches_ = caches;
    suppressed_ = suppressed;
    for (auto& parts : headParts_)
        parts.store(0, std::memory_order_relaxed);
    run_ = runs.fetch_add(1, std::memory_order_relaxed) + 1;
    pool_.run(phases_);
    return logits_;
}

DecoderStep::Choice DecoderStep::choice() const
{
    const PartSummary* best = &parts_.front();
    for (const PartSummary& part : parts_)
        if (part.maximum > best->maximum)
            best = &part;
    double normaliser = 0.0;
    for (const PartSummary& part : parts_)
        if (part.normaliser > 0.0f)
            normaliser += part.normaliser * std::exp(static_cast<double>(part.maximum) - best->maximum);
    return {static_cast<int>(best->best), -std::log(normaliser)};
}

void DecoderStep::suppressAndSummarise(std::size_t item, std::size_t first, std::size_t count)
{
    const auto end = first + count;
    for (auto token = std::lower_bound(suppressed_.begin(), suppressed_.end(), static_cast<int>(first));
         token != suppressed_.end() && static_cast<std::size_t>(*token) < end; ++token)
        logits_[static_cast<std::size_t>(*token)] = suppressedLogit;
    const float* logits = logits_.data() + first;
    const auto best = static_cast<std::size_t>(std::max_element(logits, logits + count) - logits);
    if (logits[best] == suppressedLogit) {
        parts_[item] = {first + best, suppressedLogit, 0.0f};
        return;
    }
    // The softmax of the part leaves its normaliser in the probability of its largest
    // logit: exp(0) / sum.
    thread_local std::vector<float> probabilities;
    probabilities.assign(logits, logits + count);
    VectorKernels::softmax(probabilities.data(), count);
    parts_[item] = {first + best, logits[best], 1.0f / probabilities[best]};
}

DecoderStep::Input DecoderStep::normalised(const LayerNormWeights& norm, std::size_t phase) const
{
    NormalisedInput& local = normalisedInput;
    const std::uint64_t stamp = run_ << phaseBits | phase;
    if (local.stamp != stamp) {
        local.values.resize(width_);
        VectorKernels::layerNorm(x_.data(), width_, norm.gamma.data(), norm.beta.data(),
                                 WhisperLayers::layerNormEpsilon, local.values.data());
        local.quantized.quantize(local.values.data(), width_);
        local.stamp = stamp;
    }
    return {local.values.data(), &local.quantized};
}

void DecoderStep::buildPhases()
{
    for (std::size_t layer = 0; layer < model_.decoderBlocks.size(); ++layer)
        addLayer(layer);
    const Rows vocabulary = split(model_.tokenEmbedding.rows, vocabularyPartsPerThread);
    parts_.resize(vocabulary.items());
    phases_.push_back({vocabulary.items(),
                       [this, vocabulary, phase = phases_.size()](std::size_t item) {
                           const std::size_t first = vocabulary.first(item);
                           const std::size_t count = vocabulary.count(item);
                           const Input from = normalised(model_.decoderNorm, phase);
                           MatMul::rows(model_.tokenEmbedding, from.values, *from.quantized, first, count,
                                        logits_.data() + first);
                           suppressAndSummarise(item, first, count);
                       },
                       {},
                       itemRows(model_.tokenEmbedding, vocabulary)});
}

void DecoderStep::project(const LinearWeights& weights, Input from, std::size_t first, std::size_t count,
                          float* out) const
{
    MatMul::rows(weights.weight, from.values, *from.quantized, first, count, out);
    if (!weights.bias.empty())
        VectorKernels::add(out, weights.bias.data() + first, count);
}

void DecoderStep::addLayer(std::size_t layer)
{
    const TransformerBlock& block = model_.decoderBlocks[layer];
    const std::size_t w = width_;
    const std::size_t headWidth = w / heads_;
    const Rows square = split(w, partsPerThread);

    // Rows of a projection of the input that source() gives, with the bias added, then
    // `finish` applied to the part: out[first..first+count).
    const auto projection = [this](const LinearWeights& layerWeights, Rows rows, auto source, auto finish) {
        return [this, &layerWeights, rows, source, finish](std::size_t item) {
            const std::size_t first = rows.first(item);
            const std::size_t count = rows.count(item);
            const Input from = source();
            float part[1024];
            for (std::size_t done = 0; done < count; done += std::size(part)) {
                const std::size_t n = std::min(std::size(part), count - done);
                project(layerWeights, from, first + done, n, part);
                finish(first + done, part, n);
            }
        };
    };
    const auto attendedInput = [this] { return Input{attended_.data(), &quantizedAttended_}; };
    const auto hiddenInput = [this] { return Input{hidden_.data(), &quantizedHidden_}; };
    const auto addToResidual = [this](std::size_t first, const float* part, std::size_t n) {
        VectorKernels::add(x_.data() + first, part, n);
    };
    // Each head's attention output is quantised by the item that computes it when a head
    // is a whole number of blocks, as in every Whisper model; otherwise once for the row.
    const bool quantizeByHead = headWidth % QuantBlocks::weights == 0;
    const auto attendedHead = [this, quantizeByHead, headWidth](std::size_t column) {
        if (quantizeByHead)
            quantizedAttended_.quantize(attended_.data(), column, headWidth);
    };
    const std::function<void()> quantizeAttended =
        quantizeByHead ? std::function<void()>() : [this] { quantizedAttended_.quantize(attended_.data(), width_); };
    // Self-attention in one phase: per head, its rows of query, key and value in three
    // items, the key and value straight into the cache at the token's position; the item
    // that completes a head attends with it while the other threads go on with the next heads.
    const AttentionWeights& self = block.selfAttention;
    // Item i projects head i / 3 with the query, key or value weights.
    const auto selfWeights = [&self](std::size_t item) -> const LinearWeights& {
        const LinearWeights* matrices[] = {&self.query, &self.key, &self.value};
        return *matrices[item % 3];
    };
    phases_.push_back(
        {3 * heads_,
         [this, &self, selfWeights, layer, w, headWidth, attendedHead, phase = phases_.size()](std::size_t item) {
             const std::size_t head = item / 3;
             const std::size_t column = head * headWidth;
             float* keys = (*caches_.selfKeys)[layer].data();
             float* values = (*caches_.selfValues)[layer].data();
             float* outputs[] = {query_.data(), keys + position_ * w, values + position_ * w};
             project(selfWeights(item), normalised(self.norm, phase), column, headWidth, outputs[item % 3] + column);
             // Each layer adds three to a head's count during the step.
             if (headParts_[head].fetch_add(1, std::memory_order_acq_rel) + 1 != 3 * (layer + 1))
                 return;
             Attention::oneQuery(query_.data() + column, keys + column, values + column, position_ + 1, w, headWidth,
                                 attended_.data() + column);
             attendedHead(column);
         },
         quantizeAttended,
         [selfWeights, headWidth](std::size_t item) {
             return rowsOf(selfWeights(item).weight, item / 3 * headWidth, headWidth);
         }});
    phases_.push_back({square.items(),
                       projection(self.out, square, attendedInput, addToResidual),
                       {},
                       itemRows(self.out.weight, square)});

    // Cross-attention over the encoded audio, one item per head: the head's query rows, then its attention.
    const AttentionWeights& cross = block.crossAttention;
    phases_.push_back({heads_,
                       [this, &cross, layer, headWidth, attendedHead, phase = phases_.size()](std::size_t head) {
                           const std::size_t column = head * headWidth;
                           project(cross.query, normalised(cross.norm, phase), column, headWidth,
                                   query_.data() + column);
                           (*caches_.cross)[layer].attend(head, query_.data() + column, attended_.data() + column);
                           attendedHead(column);
                       },
                       quantizeAttended, itemRows(cross.query.weight, Rows{w, headWidth})});
    phases_.push_back({square.items(),
                       projection(cross.out, square, attendedInput, addToResidual),
                       {},
                       itemRows(cross.out.weight, square)});

    // Feed-forward: GELU on the wide layer, each item quantising its whole blocks of it,
    // then back into the residual.
    const Rows wide = split(4 * w, partsPerThread, QuantBlocks::weights);
    phases_.push_back(
        {wide.items(),
         projection(
             block.mlpUp, wide, [this, &block, phase = phases_.size()] { return normalised(block.mlpNorm, phase); },
             [this](std::size_t first, const float* part, std::size_t n) {
                 std::copy_n(part, n, hidden_.data() + first);
                 VectorKernels::gelu(hidden_.data() + first, n);
                 quantizedHidden_.quantize(hidden_.data(), first, n);
             }),
         {},
         itemRows(block.mlpUp.weight, wide)});
    phases_.push_back({square.items(),
                       projection(block.mlpDown, square, hiddenInput, addToResidual),
                       {},
                       itemRows(block.mlpDown.weight, square)});
}

} // namespace SpeechRecognizer
