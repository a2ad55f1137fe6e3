/*
 * Turns tokens into logits for what follows them, attending to one encoded audio window. setAudio
 * has to come first: it prepares the cross-attention keys and values and sets length_, the count
 * of cached tokens, to zero. After that, decode and next append tokens behind the cached ones.
 * Batches run through the layers here, while the one-token path hands the same self-attention
 * cache to step_.
 */
#include "SpeechRecognizer/WhisperDecoder.h"

#include "SpeechRecognizer/SpeechRecognizerError.h"
#include "SpeechRecognizer/WhisperLayers.h"
#include "SpeechRecognizer/WhisperModel.h"
#include "TensorKernels/Attention.h"
#include "TensorKernels/MatMul.h"
#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/TransformerOps.h"

#include <algorithm>

namespace SpeechRecognizer {

using namespace TensorKernels;

WhisperDecoder::WhisperDecoder(ThreadPool& pool, const WhisperModel& model)
    : pool_(pool), model_(model), width_(static_cast<std::size_t>(model.hyper().textState)), step_(pool, model)
{
    const std::size_t layers = model.decoderBlocks.size();
    // The self-attention cache gets its full size up front, so appending tokens copies into place
    // and forgetting them is just setting length_ to zero. Rows from length_ on may hold stale
    // values, which are overwritten before attention reads them.
    selfKeys_.assign(layers, std::vector<float>(capacity() * width_));
    selfValues_.assign(layers, std::vector<float>(capacity() * width_));
    crossKeys_.resize(layers);
    crossValues_.resize(layers);
    crossHalves_.resize(layers);
}

TensorKernels::AttentionHeads WhisperDecoder::heads() const
{
    // The loader has checked that the head count divides the width: a width of 64 with 2 heads
    // gives {2, 2, 32}.
    const auto count = static_cast<std::size_t>(model_.hyper().textHeads);
    return {count, count, width_ / count};
}

std::size_t WhisperDecoder::capacity() const
{
    return static_cast<std::size_t>(model_.hyper().textContext);
}

void WhisperDecoder::setAudio(const std::vector<float>& encoded, std::size_t positions)
{
    for (std::size_t l = 0; l < model_.decoderBlocks.size(); ++l) {
        const AttentionWeights& cross = model_.decoderBlocks[l].crossAttention;
        auto kv = TransformerOps::linears(pool_, encoded.data(), positions, {&cross.key, &cross.value});
        crossKeys_[l] = std::move(kv[0]);
        crossValues_[l] = std::move(kv[1]);
        // This has to follow the two moves, since it reads the keys and values from their final
        // place.
        crossHalves_[l].assign(pool_, crossKeys_[l].data(), crossValues_[l].data(), positions, heads().queryHeads,
                               heads().headWidth);
    }
    // The cached tokens were computed against the previous audio, so they are dropped together
    // with it.
    audioPositions_ = positions;
    length_ = 0;
}

void WhisperDecoder::checkRoom(std::size_t count) const
{
    // With a capacity of 448 and 446 cached tokens, 2 more fit and 3 throw. A count of zero is
    // refused too.
    if (count == 0 || length_ + count > capacity())
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::decodingFailed,
                                    "The decoder's token context of " + std::to_string(capacity()) + " is full.");
}

// The row of token i gets position length_ + i, so this must run after checkRoom and before
// length_ grows. With 4 cached tokens, the first new one takes position 4.
std::vector<float> WhisperDecoder::embed(const std::vector<int>& tokens) const
{
    const std::size_t vocabulary = model_.tokenEmbedding.rows;
    std::vector<float> x(tokens.size() * width_);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] < 0 || static_cast<std::size_t>(tokens[i]) >= vocabulary)
            throw SpeechRecognizerError(SpeechRecognizerError::Kind::decodingFailed,
                                        "The token " + std::to_string(tokens[i]) + " is not in the vocabulary.");
        float* row = x.data() + i * width_;
        model_.tokenEmbedding.dequantizeRow(static_cast<std::size_t>(tokens[i]), row);
        const float* position = model_.textPositions.data() + (length_ + i) * width_;
        for (std::size_t c = 0; c < width_; ++c)
            row[c] += position[c];
    }
    return x;
}

const std::vector<float>& WhisperDecoder::step(int token, std::span<const int> suppressed)
{
    // length_ moves on only after the run: the run needs it as the new token's position, and an
    // exception leaves the count as it was.
    checkRoom(1);
    const DecoderStep::Caches caches{&selfKeys_, &selfValues_, &crossHalves_};
    const std::vector<float>& logits = step_.run(embed({token}), length_, caches, suppressed);
    ++length_;
    return logits;
}

DecoderStep::Choice WhisperDecoder::next(int token, std::span<const int> suppressed)
{
    step(token, suppressed);
    return step_.choice();
}

std::vector<float> WhisperDecoder::decode(const std::vector<int>& tokens, const std::vector<std::size_t>& rows)
{
    const std::size_t count = tokens.size();
    // A lone token whose own logits are wanted takes the one-token path; returning by value copies
    // the logits out of the reference that step gives.
    if (count == 1 && rows.size() == 1 && rows[0] == 0)
        return step(tokens[0], {});
    checkRoom(count);
    const std::size_t vocabulary = model_.tokenEmbedding.rows;
    std::vector<float> x = embed(tokens);
    for (std::size_t l = 0; l < model_.decoderBlocks.size(); ++l) {
        selfAttention(l, x, count);
        crossAttention(l, x, count);
        WhisperLayers::feedForward(pool_, model_.decoderBlocks[l], x, count);
    }
    // Each layer has its own cache but writes at the same offset, so length_ may grow only once
    // all layers are done.
    length_ += count;

    // Only the requested rows are normed and multiplied by the vocabulary-sized matrix, which
    // spares that product for the rest of a long prompt. Each index in rows must be below count.
    std::vector<float> picked(rows.size() * width_);
    for (std::size_t r = 0; r < rows.size(); ++r)
        std::copy_n(x.begin() + static_cast<long>(rows[r] * width_), width_,
                    picked.begin() + static_cast<long>(r * width_));
    const std::vector<float> normed = WhisperLayers::layerNorm(pool_, picked, rows.size(), model_.decoderNorm);
    std::vector<float> logits(rows.size() * vocabulary);
    MatMul::multiply(pool_, normed.data(), rows.size(), model_.tokenEmbedding, nullptr, logits.data());
    return logits;
}

void WhisperDecoder::selfAttention(std::size_t layer, std::vector<float>& x, std::size_t count)
{
    const AttentionWeights& a = model_.decoderBlocks[layer].selfAttention;
    const std::vector<float> normed = WhisperLayers::layerNorm(pool_, x, count, a.norm);
    const auto qkv = TransformerOps::linears(pool_, normed.data(), count, {&a.query, &a.key, &a.value});
    // The new rows go behind the cached ones: with length_ 4 and width 64 they start at element
    // 256. They must be in place before attention runs, because the new tokens attend to
    // themselves as well.
    std::copy(qkv[1].begin(), qkv[1].end(), selfKeys_[layer].begin() + static_cast<long>(length_ * width_));
    std::copy(qkv[2].begin(), qkv[2].end(), selfValues_[layer].begin() + static_cast<long>(length_ * width_));
    std::vector<float> attended(count * width_);
    // Keys and values cover the old and new tokens, while queries exist for the new ones alone.
    // The extra length_ argument tells attention where the first query row stands in the sequence.
    Attention::run(pool_, qkv[0].data(), count, selfKeys_[layer].data(), selfValues_[layer].data(), length_ + count,
                   heads(), length_, attended.data());
    TransformerOps::add(pool_, x, TransformerOps::linear(pool_, attended.data(), count, a.out));
}

void WhisperDecoder::crossAttention(std::size_t layer, std::vector<float>& x, std::size_t count)
{
    const AttentionWeights& a = model_.decoderBlocks[layer].crossAttention;
    const std::vector<float> normed = WhisperLayers::layerNorm(pool_, x, count, a.norm);
    const std::vector<float> q = TransformerOps::linear(pool_, normed.data(), count, a.query);
    std::vector<float> attended(count * width_);
    // Keys and values come from setAudio and stay the same for each token, so only the queries are
    // computed here. There is no sequence position to pass, as a token may look at the whole
    // audio.
    Attention::run(pool_, q.data(), count, crossKeys_[layer].data(), crossValues_[layer].data(), audioPositions_,
                   heads(), std::nullopt, attended.data());
    TransformerOps::add(pool_, x, TransformerOps::linear(pool_, attended.data(), count, a.out));
}

} // namespace SpeechRecognizer
