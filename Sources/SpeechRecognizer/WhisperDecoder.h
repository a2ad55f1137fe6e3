#pragma once

#include "SpeechRecognizer/DecoderStep.h"
#include "TensorKernels/Attention.h"
#include "TensorKernels/HalfKeyValues.h"

#include <cstddef>
#include <span>
#include <vector>

namespace TensorKernels {
class ThreadPool;
}

namespace SpeechRecognizer {

class WhisperModel;

// The text decoder of one recognition: the self-attention key/value cache and the
// cross-attention keys/values of one encoded window, computed once per window. Each
// recognition has its own decoder over the shared model.
class WhisperDecoder {
public:
    WhisperDecoder(TensorKernels::ThreadPool& pool, const WhisperModel& model);

    // Computes the cross-attention keys/values of every layer from [positions x width]
    // encoder output and empties the cache.
    void setAudio(const std::vector<float>& encoded, std::size_t positions);
    // Forgets the decoded tokens, keeping the audio.
    void reset() { length_ = 0; }
    std::size_t length() const { return length_; }
    std::size_t capacity() const;

    // Appends tokens to the cache and returns the logits [rows.size() x vocabulary] at
    // the given indices into `tokens`.
    std::vector<float> decode(const std::vector<int>& tokens, const std::vector<std::size_t>& rows);
    // Appends one token and returns the most likely token to follow it, the suppressed ones
    // (ascending, in the vocabulary) excluded, with its log-probability: what a greedy step
    // needs, without a copy of the logits or a softmax over them.
    DecoderStep::Choice next(int token, std::span<const int> suppressed);

private:
    void checkRoom(std::size_t count) const;
    // The tokens' embeddings plus their positions after the cached ones.
    std::vector<float> embed(const std::vector<int>& tokens) const;
    const std::vector<float>& step(int token, std::span<const int> suppressed);
    TensorKernels::AttentionHeads heads() const;
    void selfAttention(std::size_t layer, std::vector<float>& x, std::size_t count);
    void crossAttention(std::size_t layer, std::vector<float>& x, std::size_t count);

    TensorKernels::ThreadPool& pool_;
    const WhisperModel& model_;
    std::size_t width_;
    std::size_t length_ = 0;
    std::size_t audioPositions_ = 0;
    std::vector<std::vector<float>> selfKeys_; // per layer [textContext x width]
    std::vector<std::vector<float>> selfValues_;
    std::vector<std::vector<float>> crossKeys_; // per layer [positions x width]
    std::vector<std::vector<float>> crossValues_;
    std::vector<TensorKernels::HalfKeyValues> crossHalves_; // the same for the one-token steps
    DecoderStep step_;
};

} // namespace SpeechRecognizer
