// Speed of the speech recogniser on random-weight models with the real dimensions of base,
// small and large-v3-turbo in F16 and Q8_0, against the same run's sgemm throughput and
// memory bandwidth, at 1, 2 and all threads. The decoder's share of the bandwidth is of the
// bandwidth measured around its own figure.
//
// Usage: speech_recognizer_bench [--folder DIR] [--busy N] [--threads N] [--decoder-only] [--encoder-only]
//                               [--logit-drift] [--against-f16] [variant...]
//   --folder DIR     where the model files are written once and kept (/tmp/ellowmarch-bench)
//   --busy N         N threads of the bench spin for the whole run, a machine shared with
//                    other work; the bandwidth figures are measured under the same load
//   --threads N      only this thread count instead of 1, 2 and all
//   --decoder-only   skips the encoder figures
//   --encoder-only   skips the decoder figures
//   --against-f16    only compares, for each Q8_0 variant, the encoder's output on the 5-s clip
//                    and the logits of the first step with those of the F16 file of the same
//                    weights
//   --logit-drift    also compares the logits of one-token steps with those of the same
//                    tokens decoded together (float inputs throughout, as sgemm takes them)
//   variant          base-f16 base-q8_0 small-f16 small-q8_0 turbo-f16 turbo-q8_0 (default all)
#include "BenchSupport.h"

#include "SpeechRecognizer/GreedyDecoder.h"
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
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace SpeechRecognizer;
using namespace TensorKernels;
using BenchSupport::bandwidthGBs;
using BenchSupport::bestOf;
using BenchSupport::seconds;

namespace {

// Tokens a 5-s dictation decodes after its start sequence.
constexpr int dictationTokens = 16;

// Threads that keep cores busy until the bench ends.
class BusyThreads {
public:
    explicit BusyThreads(int count)
    {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                double x = 1.0;
                while (!stop_.load(std::memory_order_relaxed))
                    for (int k = 0; k < 1000; ++k)
                        x = x * 1.0000001 + 1e-9;
                sink_.store(x);
            });
    }
    ~BusyThreads()
    {
        stop_ = true;
        for (auto& t : threads_)
            t.join();
    }

private:
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
    std::atomic<double> sink_{0.0};
};

// Aggregate GFLOPS of one single-threaded sgemm per thread, the shape of an encoder layer.
double sgemmGflops(ThreadPool& pool)
{
    const int m = 1500, n = 1280, k = 1280;
    const auto threads = static_cast<std::size_t>(pool.size());
    std::vector<std::vector<float>> a(threads, std::vector<float>(m * k, 0.5f)),
        b(threads, std::vector<float>(n * k, 0.25f)), c(threads, std::vector<float>(m * n));
    const double time = bestOf(3, [&] {
        pool.parallelFor(threads, [&](std::size_t t) {
            Gemm::multiply(true, m, n, k, 1.0f, a[t].data(), k, b[t].data(), k, 0.0f, c[t].data(), n);
        });
    });
    return 2.0 * m * n * k * static_cast<double>(threads) / time / 1e9;
}

double encoderFlops(const HyperParameters& h, std::size_t positions)
{
    const double t = static_cast<double>(positions), d = h.audioState;
    const double conv = 2.0 * 2 * t * d * h.melBins * 3 + 2.0 * t * d * 3 * d;
    return conv + h.audioLayers * (2.0 * t * 12 * d * d + 4.0 * t * t * d);
}

// What one step streams: the weights of every layer and of the vocabulary projection, and
// the cross-attention keys and values (binary16) over the encoded positions.
double decoderBytesPerToken(const WhisperModel& model, std::size_t audioPositions)
{
    const double d = model.hyper().textState;
    const double perWeight = static_cast<double>(model.tokenEmbedding.rowBytes()) / d;
    const double crossAttention = model.hyper().textLayers * 2.0 * static_cast<double>(audioPositions) * d * 2.0;
    return perWeight * (model.hyper().textLayers * 14.0 * d * d + model.hyper().vocabularySize * d) + crossAttention;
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

std::vector<Variant> allVariants()
{
    std::vector<Variant> variants;
    for (WeightType type : {WeightType::F16, WeightType::Q8_0}) {
        const std::string suffix = type == WeightType::F16 ? "-f16" : "-q8_0";
        variants.push_back({"base" + suffix, SyntheticModel{.weights = type,
                                                            .melBins = 80,
                                                            .vocabularySize = 51865,
                                                            .width = 512,
                                                            .heads = 8,
                                                            .encoderLayers = 6,
                                                            .decoderLayers = 6,
                                                            .vocabulary = {}}});
        variants.push_back({"small" + suffix, SyntheticModel{.weights = type,
                                                             .melBins = 80,
                                                             .vocabularySize = 51865,
                                                             .width = 768,
                                                             .heads = 12,
                                                             .encoderLayers = 12,
                                                             .decoderLayers = 12,
                                                             .vocabulary = {}}});
        variants.push_back({"turbo" + suffix, SyntheticModel{.weights = type,
                                                             .melBins = 128,
                                                             .vocabularySize = 51866,
                                                             .width = 1280,
                                                             .heads = 20,
                                                             .encoderLayers = 32,
                                                             .decoderLayers = 4,
                                                             .vocabulary = {}}});
    }
    return variants;
}

std::vector<float> testAudio()
{
    std::vector<float> audio(30 * 16000);
    for (std::size_t i = 0; i < audio.size(); ++i)
        audio[i] = 0.1f * std::sin(0.01f * static_cast<float>(i)) * std::sin(0.0003f * static_cast<float>(i));
    return audio;
}

// The encoder on clips of 5, 8 and 30 s; returns the 5-s encoding and its time.
std::vector<float> benchEncoder(const std::string& name, const Machine& machine,
                                const SpeechRecognizer::SpeechRecognizer& r, bool report, double& fiveSecondTime)
{
    const WhisperModel& model = r.model();
    ThreadPool& pool = r.pool();
    const std::vector<float> audio = testAudio();
    std::vector<float> encodedShort;
    for (int clip : {5, 8, 30}) {
        if (!report && clip != 5)
            continue;
        const std::size_t samples = static_cast<std::size_t>(clip) * 16000;
        const LogMelSpectrogram mel(pool, audio.data(), samples, model.melFilters(), model.hyper().melBins);
        const std::size_t positions = r.options().audioPositions(mel.contentFrames());
        std::vector<float> encoded;
        const double time = bestOf(clip == 30 || !report ? 1 : 3,
                                   [&] { encoded = WhisperEncoder::encode(pool, model, mel, 0, positions); });
        const double gflops = encoderFlops(model.hyper(), positions) / time / 1e9;
        if (report)
            std::printf("%-10s threads %2d  encoder %2d s (%4zu positions): %8.1f ms  %7.1f GFLOPS  %3.0f%% of sgemm\n",
                        name.c_str(), machine.threads, clip, positions, time * 1e3, gflops,
                        100.0 * gflops / machine.gflops);
        if (clip == 5) {
            encodedShort = encoded;
            fiveSecondTime = time;
        }
    }
    return encodedShort;
}

// How far the logits of tokens decoded one at a time (integer products for quantised
// weights) lie from those of the same tokens decoded together (sgemm on float inputs).
void logitDrift(const std::string& name, ThreadPool& pool, const WhisperModel& model, const std::vector<float>& encoded,
                std::size_t positions, const std::vector<int>& start)
{
    std::vector<int> tokens = start;
    for (int i = 0; i < 8; ++i)
        tokens.push_back(1000 + 97 * i);
    std::vector<std::size_t> rows(tokens.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = i;
    WhisperDecoder together(pool, model), oneByOne(pool, model);
    together.setAudio(encoded, positions);
    oneByOne.setAudio(encoded, positions);
    const std::vector<float> reference = together.decode(tokens, rows);
    oneByOne.decode(start, {start.size() - 1});
    const std::size_t vocabulary = model.tokenEmbedding.rows;
    double largest = 0.0, squares = 0.0, spread = 0.0;
    std::size_t count = 0;
    for (std::size_t t = start.size(); t < tokens.size(); ++t) {
        const std::vector<float> step = oneByOne.decode({tokens[t]}, {0});
        for (std::size_t v = 0; v < vocabulary; ++v) {
            const double expected = reference[t * vocabulary + v];
            largest = std::max(largest, std::fabs(step[v] - expected));
            squares += (step[v] - expected) * (step[v] - expected);
            spread += expected * expected;
            ++count;
        }
    }
    std::printf("%-10s logits of one-token steps against tokens decoded together: largest difference %.4f, "
                "rms %.5f (%.3f%% of the logits' rms)\n",
                name.c_str(), largest, std::sqrt(squares / count), 100.0 * std::sqrt(squares / spread));
}

struct Stages {
    bool encoder = true;
    bool decoder = true;
};

const std::string& pathOf(const Variant& variant, const std::string& folder)
{
    static std::string path;
    path = folder + "/" + variant.name + ".bin";
    if (!std::filesystem::exists(path)) {
        std::printf("writing %s ...\n", path.c_str());
        variant.model.write(path);
    }
    return path;
}

// The relative rms and the largest difference of a from b.
void printDifference(const std::string& name, const char* what, const std::vector<float>& a,
                     const std::vector<float>& b)
{
    double squares = 0.0, spread = 0.0, largest = 0.0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        squares += (a[i] - b[i]) * (a[i] - b[i]);
        spread += b[i] * b[i];
        largest = std::max(largest, std::fabs(double(a[i]) - b[i]));
    }
    std::printf("%-10s against F16: %-27s %.4f relative rms, largest difference %.4f\n", name.c_str(), what,
                std::sqrt(squares / spread), largest);
}

// The Q8_0 file's encoder output on the 5-s clip and first-step logits against the F16
// file's: the rounding of the weights to 8 bits, and in the integer products that of the
// activations.
void againstF16(const Variant& q8_0, const Variant& f16, const std::string& folder)
{
    const std::vector<float> audio = testAudio();
    struct Output {
        std::vector<float> encoded;
        std::vector<float> logits;
    };
    const auto run = [&](const Variant& variant) {
        const auto r = SpeechRecognizer::SpeechRecognizer::load(pathOf(variant, folder), RecognizerOptions{});
        const LogMelSpectrogram mel(r->pool(), audio.data(), 5 * 16000, r->model().melFilters(),
                                    r->model().hyper().melBins);
        const std::size_t positions = r->options().audioPositions(mel.contentFrames());
        Output out{WhisperEncoder::encode(r->pool(), r->model(), mel, 0, positions), {}};
        WhisperDecoder decoder(r->pool(), r->model());
        decoder.setAudio(out.encoded, positions);
        const auto& special = r->model().specialTokens();
        out.logits = decoder.decode(
            {special.startOfTranscript, special.firstLanguage, special.transcribe, special.noTimestamps}, {3});
        return out;
    };
    const Output quantized = run(q8_0), reference = run(f16);
    printDifference(q8_0.name, "encoder output (5-s clip)", quantized.encoded, reference.encoded);
    printDifference(q8_0.name, "logits of the first step", quantized.logits, reference.logits);
}

void benchModel(const Variant& variant, const std::string& folder, const std::vector<Machine>& machines, Stages stages,
                bool drift)
{
    const std::string path = pathOf(variant, folder);
    for (const Machine& machine : machines) {
        RecognizerOptions options;
        options.threadCount = machine.threads;
        const auto recognizer = SpeechRecognizer::SpeechRecognizer::load(path, options);
        const WhisperModel& model = recognizer->model();
        ThreadPool& pool = recognizer->pool();
        double encoderTime = 0.0;
        const std::vector<float> encoded =
            benchEncoder(variant.name, machine, *recognizer, stages.encoder, encoderTime);
        if (!stages.decoder)
            continue;
        const std::size_t positions = encoded.size() / static_cast<std::size_t>(model.hyper().textState);

        const auto& special = model.specialTokens();
        const std::vector<int> start = {special.startOfTranscript, special.firstLanguage, special.transcribe,
                                        special.noTimestamps};
        WhisperDecoder decoder(pool, model);
        // Greedy decoding with the end of text suppressed, so a window runs to its length.
        DecodingOptions greedy;
        greedy.suppressTokens = {special.endOfText};
        const auto window = [&](int tokens) {
            greedy.sampleLength = tokens;
            GreedyDecoder::decode(decoder, special, greedy, special.firstLanguage);
        };
        // The decoding stage of a 5-s dictation: cross-attention keys and values, the start
        // sequence, then one token at a time.
        const double stage = bestOf(3, [&] {
            decoder.setAudio(encoded, positions);
            window(dictationTokens);
        });
        // Per token what greedy decoding pays, the step and the choice of the next token: the
        // difference between windows of 8 and 40 tokens.
        // The share is of the bandwidth measured just before and just after, the higher of
        // the two: on a shared host the bandwidth drifts within seconds.
        const int fewer = 8, more = 40;
        const double bandwidthBefore = bandwidthGBs(pool);
        const double perToken = (bestOf(5, [&] { window(more); }) - bestOf(5, [&] { window(fewer); })) / (more - fewer);
        const double available = std::max(bandwidthBefore, bandwidthGBs(pool));
        const double streamed = decoderBytesPerToken(model, positions) / perToken / 1e9;
        std::printf("%-10s threads %2d  decoder: %6.2f ms per token  %6.1f GB/s streamed  %3.0f%% of %6.1f GB/s  "
                    "5-s stage %6.1f ms (encoder %6.1f ms)\n",
                    variant.name.c_str(), machine.threads, perToken * 1e3, streamed, 100.0 * streamed / available,
                    available, stage * 1e3, encoderTime * 1e3);
        if (drift)
            logitDrift(variant.name, pool, model, encoded, positions, start);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string folder = "/tmp/ellowmarch-bench";
    int busy = 0;
    Stages stages;
    int onlyThreads = 0;
    bool drift = false;
    bool againstF16Only = false;
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--folder" && i + 1 < argc)
            folder = argv[++i];
        else if (arg == "--busy" && i + 1 < argc)
            busy = std::atoi(argv[++i]);
        else if (arg == "--threads" && i + 1 < argc)
            onlyThreads = std::atoi(argv[++i]);
        else if (arg == "--logit-drift")
            drift = true;
        else if (arg == "--against-f16")
            againstF16Only = true;
        else if (arg == "--decoder-only")
            stages.encoder = false;
        else if (arg == "--encoder-only")
            stages.decoder = false;
        else
            wanted.push_back(arg);
    }
    std::filesystem::create_directories(folder);
    const std::vector<Variant> variants = allVariants();
    const auto isWanted = [&](const Variant& v) {
        return wanted.empty() || std::find(wanted.begin(), wanted.end(), v.name) != wanted.end();
    };
    if (againstF16Only) {
        for (const Variant& v : variants)
            if (v.model.weights == WeightType::Q8_0 && isWanted(v))
                for (const Variant& twin : variants)
                    if (twin.model.weights == WeightType::F16 && twin.model.width == v.model.width)
                        againstF16(v, twin, folder);
        return 0;
    }
    const BusyThreads load(busy);
    std::vector<Machine> machines;
    for (int threads : {1, 2, ThreadPool::hardwareThreads()}) {
        if ((!machines.empty() && machines.back().threads == threads) || (onlyThreads && threads != onlyThreads))
            continue;
        ThreadPool pool(threads);
        machines.push_back({threads, sgemmGflops(pool), bandwidthGBs(pool)});
        std::printf("threads %2d, %d busy: sgemm %7.1f GFLOPS, read bandwidth %6.1f GB/s\n", threads, busy,
                    machines.back().gflops, machines.back().bandwidth);
    }
    for (const Variant& variant : variants)
        if (isWanted(variant))
            benchModel(variant, folder, machines, stages, drift);
}
