/*
 * Feeds AudioConverter synthetic signals and checks the samples that come out. A sine is resampled
 * from 48 to 16 kHz in blocks of several sizes, through a fresh converter for each size, and the
 * outputs must agree sample by sample. Small literal buffers then check down-mixing, the output
 * capacity and a mismatched format. The last test checks which pairs of formats make() accepts.
 */
#include "CoreAudioEngine/AudioConverter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::vector<float> convertInBlocks(AudioConverter& converter, const std::vector<float>& interleaved, size_t blockFrames)
{
    const AudioFormat format = converter.inputFormat();
    const size_t channels = format.channelCount;
    std::vector<float> output;
    // The last block is shorter when the frame count is no multiple of blockFrames: 48000 frames
    // in blocks of 1024 make 46 full blocks and one of 896.
    for (size_t start = 0; start < interleaved.size() / channels; start += blockFrames) {
        const size_t frames = std::min(blockFrames, interleaved.size() / channels - start);
        const std::span<const float> block(interleaved.data() + start * channels, frames * channels);
        // One output sample per input frame plus 256 spare, so a call may return somewhat more
        // than its own block yields.
        std::vector<float> converted(frames + 256);
        const auto produced =
            converter.convert({format, quint32(frames), block}, converted.data(), quint32(converted.size()));
        EXPECT_TRUE(produced);
        output.insert(output.end(), converted.begin(), converted.begin() + long(produced.value_or(0)));
    }
    return output;
}

std::vector<float> tone(double rate, double seconds, size_t channels)
{
    std::vector<float> samples;
    for (size_t frame = 0; frame < size_t(rate * seconds); ++frame) {
        const float value = 0.5f * float(std::sin(2 * M_PI * 1000 * double(frame) / rate));
        samples.insert(samples.end(), channels, value);
    }
    return samples;
}

TEST(AudioConverter, BuffersJoinWithoutSeamsWhateverTheirSize)
{
    const std::vector<float> input = tone(48000, 1.0, 1);
    auto whole = AudioConverter::make({48000, 1}, {16000, 1});
    auto small = AudioConverter::make({48000, 1}, {16000, 1});
    auto odd = AudioConverter::make({48000, 1}, {16000, 1});
    const std::vector<float> reference = convertInBlocks(*whole, input, input.size());
    const std::vector<float> inSmallBlocks = convertInBlocks(*small, input, 1024);
    const std::vector<float> inOddBlocks = convertInBlocks(*odd, input, 441);

    // One second at 48 kHz becomes about 16000 samples; the margin leaves room for samples still
    // held back at the end, as nothing here flushes the converter.
    ASSERT_NEAR(double(reference.size()), 16000.0, 500.0);
    // The outputs may differ in length, so the shared beginning is compared; the floor of 15000
    // keeps a nearly empty output from passing.
    const size_t common = std::min({reference.size(), inSmallBlocks.size(), inOddBlocks.size()});
    ASSERT_GT(common, 15000u);
    for (size_t i = 0; i < common; ++i) {
        ASSERT_NEAR(inSmallBlocks[i], reference[i], 1e-5) << "at " << i;
        ASSERT_NEAR(inOddBlocks[i], reference[i], 1e-5) << "at " << i;
    }
    // A 1 kHz tone stays a 1 kHz tone: 16 samples per period at 16 kHz.
    const size_t settled = 2000;
    for (size_t i = settled; i + 16 < common; ++i)
        ASSERT_NEAR(reference[i + 16], reference[i], 0.01) << "at " << i;
}

TEST(AudioConverter, ChannelsAreAveragedAndEqualRatesPassUnchanged)
{
    auto converter = AudioConverter::make({16000, 2}, {16000, 1});
    ASSERT_TRUE(converter);
    const std::vector<float> stereo{1.0f, 0.0f, -0.5f, -0.25f, 2.0f, 4.0f};
    std::vector<float> output(8);
    EXPECT_EQ(converter->convert({{16000, 2}, 3, stereo}, output.data(), 8), 3u);
    // Frame averages: (1 + 0) / 2 = 0.5, (-0.5 - 0.25) / 2 = -0.375 and (2 + 4) / 2 = 3, which
    // also shows that values above 1 are not clipped.
    EXPECT_EQ(std::vector<float>(output.begin(), output.begin() + 3), std::vector<float>({0.5f, -0.375f, 3.0f}));
    EXPECT_EQ(converter->convert({{16000, 2}, 3, stereo}, output.data(), 2), 2u) << "at most the capacity";
    EXPECT_FALSE(converter->convert({{44100, 2}, 3, stereo}, output.data(), 8)) << "another format";
}

TEST(AudioConverter, FormatsItCannotServeAreRefused)
{
    EXPECT_FALSE(AudioConverter::make({0, 1}, {16000, 1}));
    EXPECT_FALSE(AudioConverter::make({48000, 0}, {16000, 1}));
    EXPECT_FALSE(AudioConverter::make({48000, 2}, {16000, 2}));
    EXPECT_TRUE(AudioConverter::make({44100, 6}, {16000, 1}));
}

} // namespace
