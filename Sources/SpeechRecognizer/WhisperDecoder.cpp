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
    : m_pool(pool)
    , m_model(model)
    , m_width(static_cast<std::size_t>(model.hyper().textState))
{
    const std::size_t layers = model.decoderBlocks.size();
    m_selfKeys.assign(layers, std::vector<float>(capacity() * m_width));
    m_selfValues.assign(layers, std::vector<float>(capacity() * m_width));
    m_crossKeys.resize(layers);
    m_crossValues.resize(layers);
}

TensorKernels::AttentionHeads WhisperDecoder::heads() const
{
    const auto count = static_cast<std::size_t>(m_model.hyper().textHeads);
    return {count, count, m_width / count};
}

std::size_t WhisperDecoder::capacity() const
{
    return static_cast<std::size_t>(m_model.hyper().textContext);
}

void WhisperDecoder::setAudio(const std::vector<float>& encoded, std::size_t positions)
{
    for (std::size_t l = 0; l < m_model.decoderBlocks.size(); ++l) {
        const AttentionWeights& cross = m_model.decoderBlocks[l].crossAttention;
        auto kv = TransformerOps::linears(m_pool, encoded.data(), positions, {&cross.key, &cross.value});
        m_crossKeys[l] = std::move(kv[0]);
        m_crossValues[l] = std::move(kv[1]);
    }
    m_audioPositions = positions;
    m_length = 0;
}

std::vector<float> WhisperDecoder::decode(const std::vector<int>& tokens, const std::vector<std::size_t>& rows)
{
    const std::size_t count = tokens.size();
    if (count == 0 || m_length + count > capacity())
        throw SpeechRecognizerError("The decoder's token context of " + std::to_string(capacity()) + " is full.");
    const std::size_t vocabulary = m_model.tokenEmbedding.rows;
    std::vector<float> x(count * m_width);
    for (std::size_t i = 0; i < count; ++i) {
        if (tokens[i] < 0 || static_cast<std::size_t>(tokens[i]) >= vocabulary)
            throw SpeechRecognizerError("The token " + std::to_string(tokens[i]) + " is not in the vocabulary.");
        float* row = x.data() + i * m_width;
        m_model.tokenEmbedding.dequantizeRow(static_cast<std::size_t>(tokens[i]), row);
        const float* position = m_model.textPositions.data() + (m_length + i) * m_width;
        for (std::size_t c = 0; c < m_width; ++c)
            row[c] += position[c];
    }
    for (std::size_t l = 0; l < m_model.decoderBlocks.size(); ++l) {
        selfAttention(l, x, count);
        crossAttention(l, x, count);
        WhisperLayers::feedForward(m_pool, m_model.decoderBlocks[l], x, count);
    }
    m_length += count;

    std::vector<float> picked(rows.size() * m_width);
    for (std::size_t r = 0; r < rows.size(); ++r)
        std::copy_n(x.begin() + static_cast<long>(rows[r] * m_width), m_width, picked.begin() + static_cast<long>(r * m_width));
    const std::vector<float> normed = WhisperLayers::layerNorm(m_pool, picked, rows.size(), m_model.decoderNorm);
    std::vector<float> logits(rows.size() * vocabulary);
    MatMul::multiply(m_pool, normed.data(), rows.size(), m_model.tokenEmbedding, nullptr, logits.data());
    return logits;
}

void WhisperDecoder::selfAttention(std::size_t layer, std::vector<float>& x, std::size_t count)
{
    const AttentionWeights& a = m_model.decoderBlocks[layer].selfAttention;
    const std::vector<float> normed = WhisperLayers::layerNorm(m_pool, x, count, a.norm);
    const auto qkv = TransformerOps::linears(m_pool, normed.data(), count, {&a.query, &a.key, &a.value});
    std::copy(qkv[1].begin(), qkv[1].end(), m_selfKeys[layer].begin() + static_cast<long>(m_length * m_width));
    std::copy(qkv[2].begin(), qkv[2].end(), m_selfValues[layer].begin() + static_cast<long>(m_length * m_width));
    std::vector<float> attended(count * m_width);
    Attention::run(m_pool, qkv[0].data(), count, m_selfKeys[layer].data(), m_selfValues[layer].data(), m_length + count,
                   heads(), m_length, attended.data());
    TransformerOps::add(m_pool, x, TransformerOps::linear(m_pool, attended.data(), count, a.out));
}

void WhisperDecoder::crossAttention(std::size_t layer, std::vector<float>& x, std::size_t count)
{
    const AttentionWeights& a = m_model.decoderBlocks[layer].crossAttention;
    const std::vector<float> normed = WhisperLayers::layerNorm(m_pool, x, count, a.norm);
    const std::vector<float> q = TransformerOps::linear(m_pool, normed.data(), count, a.query);
    std::vector<float> attended(count * m_width);
    Attention::run(m_pool, q.data(), count, m_crossKeys[layer].data(), m_crossValues[layer].data(), m_audioPositions,
                   heads(), std::nullopt, attended.data());
    TransformerOps::add(m_pool, x, TransformerOps::linear(m_pool, attended.data(), count, a.out));
}

} // namespace SpeechRecognizer
