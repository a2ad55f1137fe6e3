#include "SpeechRecognizer/WhisperEncoder.h"

#include "SpeechRecognizer/LogMelSpectrogram.h"
#include "SpeechRecognizer/WhisperLayers.h"
#include "SpeechRecognizer/WhisperModel.h"
#include "TensorKernels/Attention.h"
#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/TransformerOps.h"

namespace SpeechRecognizer {

using namespace TensorKernels;

namespace {

// Columns c*3+k of row t hold input channel c at step stride*t + k - 1 (kernel 3, padding 1).
template <typename Input>
std::vector<float> unfold(ThreadPool& pool, std::size_t outputs, std::size_t inputs, std::size_t channels,
                          std::size_t stride, Input input)
{
    std::vector<float> columns(outputs * channels * 3, 0.0f);
    pool.parallelFor(outputs, [&](std::size_t t) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t step = stride * t + k;
            if (step < 1 || step > inputs)
                continue;
            const float* source = input(step - 1);
            float* row = columns.data() + t * channels * 3 + k;
            for (std::size_t c = 0; c < channels; ++c)
                row[c * 3] = source[c];
        }
    });
    return columns;
}

void encoderBlock(ThreadPool& pool, const WhisperModel& model, const TransformerBlock& block, std::vector<float>& x,
                  std::size_t positions)
{
    const auto width = static_cast<std::size_t>(model.hyper().audioState);
    const AttentionWeights& a = block.selfAttention;
    const std::vector<float> normed = WhisperLayers::layerNorm(pool, x, positions, a.norm);
    const auto qkv = TransformerOps::linears(pool, normed.data(), positions, {&a.query, &a.key, &a.value});
    std::vector<float> attended(positions * width);
    const auto heads = static_cast<std::size_t>(model.hyper().audioHeads);
    Attention::run(pool, qkv[0].data(), positions, qkv[1].data(), qkv[2].data(), positions,
                   {heads, heads, width / heads}, std::nullopt, attended.data());
    TransformerOps::add(pool, x, TransformerOps::linear(pool, attended.data(), positions, a.out));
    WhisperLayers::feedForward(pool, block, x, positions);
}

} // namespace

std::vector<float> WhisperEncoder::encode(ThreadPool& pool, const WhisperModel& model, const LogMelSpectrogram& mel,
                                          std::size_t firstFrame, std::size_t positions)
{
    const auto width = static_cast<std::size_t>(model.hyper().audioState);
    const auto bins = static_cast<std::size_t>(mel.bins());
    const std::size_t frames = 2 * positions;

    const std::vector<float> melColumns =
        unfold(pool, frames, frames, bins, 1, [&](std::size_t t) { return mel.frame(firstFrame + t); });
    std::vector<float> hidden = TransformerOps::linear(pool, melColumns.data(), frames, model.conv1);
    TransformerOps::gelu(pool, hidden);
    const std::vector<float> hiddenColumns =
        unfold(pool, positions, frames, width, 2, [&](std::size_t t) { return hidden.data() + t * width; });
    std::vector<float> x = TransformerOps::linear(pool, hiddenColumns.data(), positions, model.conv2);
    TransformerOps::gelu(pool, x);
    const std::vector<float> positionRows(model.audioPositions.begin(),
                                          model.audioPositions.begin() + static_cast<long>(positions * width));
    TransformerOps::add(pool, x, positionRows);

    for (const TransformerBlock& block : model.encoderBlocks)
        encoderBlock(pool, model, block, x, positions);
    return WhisperLayers::layerNorm(pool, x, positions, model.encoderNorm);
}

} // namespace SpeechRecognizer
