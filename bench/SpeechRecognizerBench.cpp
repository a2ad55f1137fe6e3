// Speed of the speech recogniser on random-weight models with the real dimensions of
// base, small and large-v3-turbo, against the same run's sgemm throughput and memory
// bandwidth. Usage: speech_recognizer_bench [model folder] [model names...]
#include "SpeechRecognizer/LogMelSpectrogram.h"
#include "SpeechRecognizer/SpeechRecognizer.h"
#include "SpeechRecognizer/Testing/SyntheticModel.h"
#include "SpeechRecognizer/WhisperDecoder.h"
#include "SpeechRecognizer/WhisperEncoder.h"
#include "SpeechRecognizer/WhisperModel.h"
#include "TensorKernels/Gemm.h"
#include "TensorKernels/ThreadPool.h"
#include "TensorKernels/VectorKernels.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

using namespace SpeechRecognizer;
using namespace TensorKernels;

namespace {

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename Work>
double bestOf(int runs, Work work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, seconds(start));
    }
    return best;
}

// Aggregate GFLOPS of one single-threaded sgemm per thread, the shape of an encoder layer.
double sgemmGflops(ThreadPool& pool)
{
    const int m = 1500, n = 1280, k = 1280;
    const auto threads = static_cast<std::size_t>(pool.size());
    std::vector<std::vector<float>> a(threads, std::vector<float>(m * k, 0.5f)), b(threads, std::vector<float>(n * k, 0.25f)),
        c(threads, std::vector<float>(m * n));
    const double time = bestOf(3, [&] {
        pool.parallelFor(threads, [&](std::size_t t) {
            Gemm::multiply(true, m, n, k, 1.0f, a[t].data(), k, b[t].data(), k, 0.0f, c[t].data(), n);
        });
    });
    return 2.0 * m * n * k * static_cast<double>(threads) / time / 1e9;
}

// Read bandwidth over a buffer far larger than the caches.
double bandwidthGBs(ThreadPool& pool)
{
    const std::size_t n = std::size_t(1) << 28; // 1 GiB of floats
    static std::vector<float> buffer(n, 1.0f);
    const std::size_t parts = static_cast<std::size_t>(pool.size()) * 16;
    std::vector<float> sums(parts);
    const double time = bestOf(3, [&] {
        pool.parallelFor(parts, [&](std::size_t p) {
            const float* chunk = buffer.data() + p * (n / parts);
            sums[p] = VectorKernels::dot(WeightType::F32, reinterpret_cast<const std::uint8_t*>(chunk), chunk, n / parts);
        });
    });
    return static_cast<double>(n) * 4.0 / time / 1e9;
}

double encoderFlops(const HyperParameters& h, std::size_t positions)
{
    const double t = static_cast<double>(positions), d = h.audioState;
    const double conv = 2.0 * 2 * t * d * h.melBins * 3 + 2.0 * t * d * 3 * d;
    return conv + h.audioLayers * (2.0 * t * 12 * d * d + 4.0 * t * t * d);
}

double decoderBytesPerToken(const WhisperModel& model)
{
    const double d = model.hyper().textState;
    const double perWeight = static_cast<double>(model.tokenEmbedding.rowBytes()) / d;
    return perWeight * (model.hyper().textLayers * 14.0 * d * d + model.hyper().vocabularySize * d);
}

struct Machine {
    int threads;
    double gflops;
    double bandwidth;
};

struct Variant {
    std::string name;
    SyntheticModel model;
};

SyntheticModel withDimensions(WeightType weights, int width, int heads, int encoderLayers, int decoderLayers,
                              int melBins, int vocabularySize)
{
    SyntheticModel m;
    m.weights = weights;
    m.width = width;
    m.heads = heads;
    m.encoderLayers = encoderLayers;
    m.decoderLayers = decoderLayers;
    m.melBins = melBins;
    m.vocabularySize = vocabularySize;
    return m;
}

void benchModel(const Variant& variant, const std::string& folder, const std::vector<Machine>& machines)
{
    const std::string path = folder + "/" + variant.name + ".bin";
    if (!std::filesystem::exists(path)) {
        std::printf("writing %s ...\n", path.c_str());
        variant.model.write(path);
    }
    for (const Machine& machine : machines) {
        RecognizerOptions options;
        options.threadCount = machine.threads;
        const auto recognizer = SpeechRecognizer::SpeechRecognizer::load(path, options);
        const WhisperModel& model = recognizer->model();
        ThreadPool& pool = recognizer->pool();
        std::vector<float> audio(30 * 16000);
        for (std::size_t i = 0; i < audio.size(); ++i)
            audio[i] = 0.1f * std::sin(0.01f * static_cast<float>(i)) * std::sin(0.0003f * static_cast<float>(i));
        std::vector<float> encodedShort;
        std::size_t shortPositions = 0;
        for (int clip : {5, 8, 30}) {
            const std::size_t samples = static_cast<std::size_t>(clip) * 16000;
            const LogMelSpectrogram mel(pool, audio.data(), samples, model.melFilters(), model.hyper().melBins);
            const std::size_t positions = options.audioPositions(mel.contentFrames());
            std::vector<float> encoded;
            const double time = bestOf(clip == 30 ? 1 : 2, [&] {
                encoded = WhisperEncoder::encode(pool, model, mel, 0, positions);
            });
            const double gflops = encoderFlops(model.hyper(), positions) / time / 1e9;
            std::printf("%-6s threads %2d  encoder %2d s (%4zu positions): %8.1f ms  %7.1f GFLOPS  %3.0f%% of sgemm\n",
                        variant.name.c_str(), machine.threads, clip, positions, time * 1e3, gflops,
                        100.0 * gflops / machine.gflops);
            if (clip == 5) {
                encodedShort = encoded;
                shortPositions = positions;
            }
        }
        WhisperDecoder decoder(pool, model);
        decoder.setAudio(encodedShort, shortPositions);
        const auto& special = model.specialTokens();
        decoder.decode({special.startOfTranscript, special.firstLanguage, special.transcribe, special.noTimestamps}, {3});
        // Best of three runs of 16 tokens: the machine may be shared.
        const int steps = 16;
        int token = 1000;
        const double perToken = bestOf(3, [&] {
            for (int i = 0; i < steps; ++i)
                decoder.decode({token++}, {0});
        }) / steps;
        const double bandwidth = decoderBytesPerToken(model) / perToken / 1e9;
        std::printf("%-6s threads %2d  decoder: %6.2f ms per token  %6.1f GB/s weights  %3.0f%% of bandwidth\n",
                    variant.name.c_str(), machine.threads, perToken * 1e3, bandwidth, 100.0 * bandwidth / machine.bandwidth);
    }
}

}

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string folder = argc > 1 ? argv[1] : "/tmp/ellowmarch-bench";
    std::filesystem::create_directories(folder);
    const std::vector<Variant> variants = {
        {"base", withDimensions(WeightType::F16, 512, 8, 6, 6, 80, 51865)},
        {"small", withDimensions(WeightType::Q8_0, 768, 12, 12, 12, 80, 51865)},
        {"turbo", withDimensions(WeightType::Q8_0, 1280, 20, 32, 4, 128, 51866)},
    };
    std::vector<Machine> machines;
    for (int threads : {1, 2, ThreadPool::hardwareThreads()}) {
        if (!machines.empty() && machines.back().threads == threads)
            continue;
        ThreadPool pool(threads);
        machines.push_back({threads, sgemmGflops(pool), bandwidthGBs(pool)});
        std::printf("threads %2d: sgemm %7.1f GFLOPS, read bandwidth %6.1f GB/s\n", threads, machines.back().gflops,
                    machines.back().bandwidth);
    }
    for (const Variant& variant : variants) {
        bool wanted = argc <= 2;
        for (int i = 2; i < argc; ++i)
            wanted = wanted || variant.name == argv[i];
        if (wanted)
            benchModel(variant, folder, machines);
    }
}
