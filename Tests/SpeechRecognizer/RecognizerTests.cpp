/*
 * Runs small synthetic models through the recogniser and compares encoder output, logits, detected
 * languages and tokens with golden numbers, or with each other where two routes must agree. In the
 * tests of single stages, samples pass through LogMelSpectrogram and WhisperEncoder::encode, and a
 * WhisperDecoder must receive the result by setAudio before it decodes; the others call transcribe
 * or detectLanguage. recognizer() caches loaded models for the whole process, so tests share them
 * and rely on calls leaving them unchanged. The golden tests run once per weight type, with wider
 * tolerances for Q8_0.
 */
#include "Support/Golden.h"

#include "SpeechRecognizer/LogMelSpectrogram.h"
#include "SpeechRecognizer/SpeechRecognizer.h"
#include "SpeechRecognizer/SpeechRecognizerError.h"
#include "SpeechRecognizer/Testing/SyntheticModel.h"
#include "SpeechRecognizer/WhisperDecoder.h"
#include "SpeechRecognizer/WhisperEncoder.h"
#include "SpeechRecognizer/WhisperModel.h"
#include "TensorKernels/ThreadPool.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <thread>

namespace SpeechRecognizer {

using namespace TensorKernels;

namespace {

// These ids belong to the vocabulary of 51,865 entries with 99 languages. The layout with 51,866
// has one more language, which moves the control tokens after the languages up by one, so they
// must not be used with it.
constexpr int sot = 50258, german = 50261, transcribe = 50359, noTimestamps = 50363, startOfPrevious = 50361;

// The folder lives until the process ends, because the cached models and the tests that write
// their own files all use it.
QTemporaryDir& modelFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// Each variant is written and loaded once per test run.
std::shared_ptr<const SpeechRecognizer> recognizer(WeightType type, const RecognizerOptions& options = {})
{
    // Only the weight type and fullAudioContext form the key. Other options count just for the
    // call that fills the slot, so a test that needs different ones must load its own model.
    static std::map<std::pair<int, bool>, std::shared_ptr<const SpeechRecognizer>> loaded;
    // Looking up a new key inserts a null pointer, and the reference lets the loading below fill
    // it in place.
    auto& slot = loaded[{static_cast<int>(type), options.fullAudioContext}];
    if (!slot) {
        const QString path = modelFolder().filePath(QStringLiteral("tiny-%1.bin").arg(WeightTypeInfo::name(type)));
        // The file does not depend on the options, so the reduced and the full audio context load
        // the same one.
        if (!QFile::exists(path)) {
            SyntheticModel model;
            model.weights = type;
            model.write(path.toStdString());
        }
        RecognizerOptions withThreads = options;
        // Replaces whatever thread count the caller passed, so all cached recognisers work with
        // two threads.
        withThreads.threadCount = 2;
        slot = SpeechRecognizer::load(path.toStdString(), withThreads);
    }
    return slot;
}

void expectNear(const std::vector<float>& actual, std::size_t stride, const std::vector<double>& expected,
                double tolerance, const char* what)
{
    // Only every stride-th value is compared. Three expected numbers with a stride of 83 belong to
    // the indexes 0, 83 and 166, so actual needs at least 2 * 83 + 1 = 167 values; the check keeps
    // the loop inside the vector.
    ASSERT_GE(actual.size(), (expected.size() - 1) * stride + 1) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(actual[i * stride], expected[i], tolerance) << what << " at " << i * stride;
}

DecodingOptions inLanguage(const std::string& language, int sampleLength = 224)
{
    DecodingOptions options;
    options.language = language;
    options.sampleLength = sampleLength;
    return options;
}

struct Variant {
    WeightType type;
    // Each weight type has a reference file of its own, so Q8_0 is measured against a Q8_0
    // reference and not against the F32 one.
    const char* golden;
    // Added to the tolerances of the encoder's output. With Q8_0 weights its products
    // round their inputs to 8 bits per block, which moves the output about as far as the
    // format's rounding of the weights does: the Q8_0 reference differs from the F16 one by
    // up to 0.018 (0.5 % rms), and rounding the activations moves it by up to 0.02 more.
    double encoderRounding;
    // Added to the tolerances of values that one-row products reach. With quantised
    // weights those products round their input to 8 bits per block as well, which moves
    // results as far as the format's rounding of the weights does: the Q8_0 references
    // differ from the F32 ones by up to 0.09 in log-probabilities and 0.115 in logits, and
    // rounding the activations moves them by up to 0.15 more.
    double activationRounding;
    // Greedy tokens of the reference are reproducible where rounding stays far below the
    // margins between the best two logits; the random weights leave near-ties in the run
    // with detected language that the rounding of activations may flip.
    bool tokensWithoutPrompt;
};

// Pairs the cached model of a weight type with the reference file for the same weights. The tests
// add the variant's rounding allowances to a base tolerance, which for F32 and F16 stays as it is
// because theirs are 0.
class GoldenModel : public testing::TestWithParam<Variant> {
protected:
    std::shared_ptr<const SpeechRecognizer> model() { return recognizer(GetParam().type); }
    Golden golden()
    {
        return Golden(QStringLiteral(ELLOWMARCH_SPEECH_GOLDEN_DIR "/") + QString::fromLatin1(GetParam().golden));
    }
};

} // namespace

TEST_P(GoldenModel, EncoderMatchesTheReferenceOnReducedAndFullContext)
{
    const auto r = model();
    const Golden g = golden();
    const std::vector<float> audio = SyntheticModel::goldenAudio();
    const LogMelSpectrogram mel(r->pool(), audio.data(), audio.size(), r->model().melFilters(), 80);
    const std::size_t positions = r->options().audioPositions(mel.contentFrames());
    // The number of positions changes the encoder's output, so a mismatch here must end the test
    // before any values are compared.
    ASSERT_EQ(positions, static_cast<std::size_t>(g.scalar("positions")));
    const double tolerance = 2e-3 + GetParam().encoderRounding;
    // The golden file holds samples spread over the output and not all of it. The strides 83 and
    // 2111 have no factor in common with the row width of 64, so the samples move through all
    // columns instead of hitting the same few.
    expectNear(WhisperEncoder::encode(r->pool(), r->model(), mel, 0, positions), 83, g.values("encoder_reduced"),
               tolerance, "reduced encoder");
    expectNear(WhisperEncoder::encode(r->pool(), r->model(), mel, 0, 1500), 2111, g.values("encoder_full"), tolerance,
               "full encoder");
}

TEST_P(GoldenModel, LanguageDetectionMatchesTheReference)
{
    const Golden g = golden();
    const LanguageDetection detection = model()->detectLanguage(SyntheticModel::goldenAudio());
    const std::vector<double>& expected = g.values("language_log_probs");
    const std::vector<std::string> codes = model()->languageCodes();
    // The reference lists its values in the order of languageCodes(), so the lengths must agree
    // before expected is indexed along with the codes.
    ASSERT_EQ(codes.size(), 99u);
    ASSERT_EQ(detection.logProbabilities.size(), 99u);
    double total = 0.0;
    std::size_t best = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_NEAR(detection.logProbabilities.at(codes[i]), expected[i], 2e-3 + GetParam().activationRounding)
            << codes[i];
        // The log-probabilities are taken over the languages alone, so their exponentials must add
        // up to 1.
        total += std::exp(detection.logProbabilities.at(codes[i]));
        // The best language is found in the reference's numbers and then compared with the one the
        // model reports; on a tie the earlier code stays.
        if (expected[i] > expected[best])
            best = i;
    }
    EXPECT_NEAR(total, 1.0, 1e-4);
    EXPECT_EQ(detection.code, codes[best]);
}

TEST_P(GoldenModel, GreedyDecodingMatchesTheReference)
{
    const auto r = model();
    const Golden g = golden();
    DecodingOptions options;
    options.language = "de";
    options.promptTokens = {1000, 2000, 3000};
    options.sampleLength = 24;
    const auto results = r->transcribe(SyntheticModel::goldenAudio(), options);
    ASSERT_EQ(results.size(), 1u);
    // The tokens must match exactly for all weight types, Q8_0 included; only the run without a
    // prompt below is exempt for it.
    EXPECT_EQ(results[0].tokens, g.ints("de_tokens"));
    EXPECT_EQ(results[0].language, "de");
    const double tolerance = 2e-3 + GetParam().activationRounding;
    EXPECT_NEAR(results[0].averageLogProbability, g.scalar("de_average_log_prob"), tolerance);
    // Comparing logarithms makes the tolerance relative: 2e-3 allows about 0.2 % either way,
    // however small the probability is.
    EXPECT_NEAR(std::log(results[0].noSpeechProbability), std::log(g.scalar("de_no_speech_prob")), tolerance);
    EXPECT_TRUE(results[0].text.empty()); // the test model carries no vocabulary

    // Without a language, transcribe has to detect it first; this and the missing prompt make the
    // run that the reference calls "auto".
    options.language.reset();
    options.promptTokens.clear();
    const auto detected = r->transcribe(SyntheticModel::goldenAudio(), options);
    ASSERT_EQ(detected.size(), 1u);
    if (GetParam().tokensWithoutPrompt) {
        EXPECT_EQ(detected[0].tokens, g.ints("auto_tokens"));
    }
    // Detection inside transcribe and the separate call must agree, also where the tokens are not
    // compared.
    EXPECT_EQ(detected[0].language, r->detectLanguage(SyntheticModel::goldenAudio()).code);
}

TEST_P(GoldenModel, FirstStepLogitsMatchTheReference)
{
    const auto r = model();
    const std::vector<float> audio = SyntheticModel::goldenAudio();
    const LogMelSpectrogram mel(r->pool(), audio.data(), audio.size(), r->model().melFilters(), 80);
    const std::size_t positions = r->options().audioPositions(mel.contentFrames());
    WhisperDecoder decoder(r->pool(), r->model());
    decoder.setAudio(WhisperEncoder::encode(r->pool(), r->model(), mel, 0, positions), positions);
    // The marker for earlier text and three prompt tokens come first, then the start sequence of
    // four control tokens. That makes eight tokens, and logits are requested only for the last, at
    // index 7.
    const std::vector<int> start = {startOfPrevious, 1000, 2000, 3000, sot, german, transcribe, noTimestamps};
    const std::vector<float> logits = decoder.decode(start, {start.size() - 1});
    expectNear(logits, 211, golden().values("de_first_logits"), 5e-3 + GetParam().activationRounding, "logits");
}

// Q8_0 rounds the weights to 8 bits per block and, in the integer products, the activations
// too: the first step's logits lie about 1.5 % (relative rms) from those of the same weights
// in F16, as a reference Q8_0 implementation's do. Which activations round up or down moves
// with the last bits of the float sums before them, so the figure varies by about a tenth
// from one change of the float kernels to the next; 2 % leaves room for that.
TEST(SpeechRecognizer, Q8_0LogitsStayCloseToTheF16LogitsOfTheSameWeights)
{
    const std::vector<float> audio = SyntheticModel::goldenAudio();
    // Takes both weight types along the same route, so the weights and the products that use them
    // are all that differs. Index 3 asks for the logits after the fourth and last start token.
    const auto firstLogits = [&](WeightType type) {
        const auto r = recognizer(type);
        const LogMelSpectrogram mel(r->pool(), audio.data(), audio.size(), r->model().melFilters(), 80);
        const std::size_t positions = r->options().audioPositions(mel.contentFrames());
        WhisperDecoder decoder(r->pool(), r->model());
        decoder.setAudio(WhisperEncoder::encode(r->pool(), r->model(), mel, 0, positions), positions);
        return decoder.decode({sot, german, transcribe, noTimestamps}, {3});
    };
    const std::vector<float> q8_0 = firstLogits(WeightType::Q8_0), f16 = firstLogits(WeightType::F16);
    ASSERT_EQ(q8_0.size(), f16.size());
    double differences = 0.0, values = 0.0;
    for (std::size_t i = 0; i < f16.size(); ++i) {
        differences += (q8_0[i] - f16[i]) * (q8_0[i] - f16[i]);
        values += f16[i] * f16[i];
    }
    // The root of the summed squared differences over the summed squared F16 values is the
    // relative rms; the number of logits cancels out. Logits of a typical size of 2 that are off
    // by 0.03 would give 0.015, which is within the limit.
    EXPECT_LT(std::sqrt(differences / values), 2e-2);
}

// Only Q8_0 gets allowances for rounding and skips the token comparison in the run without a
// prompt. The lambda names each case after its weight type, so a failure shows which weights it
// concerns.
INSTANTIATE_TEST_SUITE_P(Weights, GoldenModel,
                         testing::Values(Variant{WeightType::F32, "f32.txt", 0.0, 0.0, true},
                                         Variant{WeightType::F16, "f16.txt", 0.0, 0.0, true},
                                         Variant{WeightType::Q8_0, "q8_0.txt", 0.03, 0.2, false}),
                         [](const auto& info) { return std::string(WeightTypeInfo::name(info.param.type)); });

TEST(WhisperDecoder, CachedDecodingEqualsFullRecomputation)
{
    const auto r = recognizer(WeightType::F32);
    const std::vector<float> audio = SyntheticModel::goldenAudio();
    const LogMelSpectrogram mel(r->pool(), audio.data(), audio.size(), r->model().melFilters(), 80);
    const std::vector<float> encoded = WhisperEncoder::encode(r->pool(), r->model(), mel, 0, 256);
    const std::vector<int> tokens = {sot, german, transcribe, noTimestamps, 400, 12345, 7, 50000, 220};

    // This decoder gets one token per call and must carry the earlier ones in its cache. The index
    // 0 counts within the call, so it stands for the single token given.
    WhisperDecoder stepwise(r->pool(), r->model());
    stepwise.setAudio(encoded, 256);
    std::vector<float> last;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        last = stepwise.decode({tokens[i]}, {0});
    WhisperDecoder whole(r->pool(), r->model());
    whole.setAudio(encoded, 256);
    // A fresh decoder takes all nine tokens at once and returns the logits of the last, which must
    // equal the ninth step above. A fault in the cache or in the positions of cached tokens would
    // show here.
    const std::vector<float> full = whole.decode(tokens, {tokens.size() - 1});
    ASSERT_EQ(last.size(), full.size());
    for (std::size_t i = 0; i < full.size(); ++i)
        ASSERT_NEAR(last[i], full[i], 1e-3) << i;
}

TEST(WhisperDecoder, NextTokenIsTheBestOfTheLogitsWithoutTheSuppressedOnes)
{
    const auto r = recognizer(WeightType::Q8_0);
    const std::vector<float> audio = SyntheticModel::goldenAudio();
    const LogMelSpectrogram mel(r->pool(), audio.data(), audio.size(), r->model().melFilters(), 80);
    const std::vector<float> encoded = WhisperEncoder::encode(r->pool(), r->model(), mel, 0, 256);
    const int vocabulary = static_cast<int>(r->model().tokenEmbedding.rows);
    // Per step the tokens left out, given the best token of the full logits: none, that
    // one, the ends of the vocabulary, and whole parts of the projection.
    const std::vector<std::function<std::vector<int>(int)>> suppressions = {
        [](int) { return std::vector<int>{}; },
        [](int best) { return std::vector<int>{best}; },
        [&](int best) {
            // best may itself be 0 or the last id, so next() must also cope with a token that is
            // listed twice.
            return std::vector<int>{0, best, vocabulary - 1};
        },
        [&](int best) {
            // Leaves out the whole lower half, and the best token too if it is in the upper one.
            // With 51,865 entries that is 0 to 25,931, so the choice must come from the rest.
            std::vector<int> tokens(vocabulary / 2);
            std::iota(tokens.begin(), tokens.end(), 0);
            if (best >= vocabulary / 2)
                tokens.push_back(best);
            return tokens;
        },
    };
    const std::vector<int> tokens = {sot, german, transcribe, noTimestamps, 400, 12345, 7, 50000, 220};
    // The choice must not depend on how many threads share the work, so both decoders use this
    // pool and not the recogniser's own.
    for (int threads : {1, 3}) {
        ThreadPool pool(threads);
        // Both decoders get the same tokens in the same order, so their caches stay alike. One
        // returns all logits, from which the expected choice is worked out here, and the other
        // makes the choice itself in next().
        WhisperDecoder reference(pool, r->model()), stepwise(pool, r->model());
        reference.setAudio(encoded, 256);
        stepwise.setAudio(encoded, 256);
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            std::vector<float> logits = reference.decode({tokens[i]}, {0});
            const int best = static_cast<int>(std::max_element(logits.begin(), logits.end()) - logits.begin());
            // Nine steps go round the four kinds of suppression: steps 0, 4 and 8 leave nothing
            // out, 1 and 5 the best token, 2 and 6 the ends, and 3 and 7 half the vocabulary.
            const std::vector<int> suppressed = suppressions[i % suppressions.size()](best);
            // Minus infinity takes a token out of the maximum and also out of the sum below, where
            // its exponential is 0.
            for (int token : suppressed)
                logits[static_cast<std::size_t>(token)] = -std::numeric_limits<float>::infinity();
            const auto expected = std::max_element(logits.begin(), logits.end());
            // Works out the log-softmax of the best token. Subtracting the largest logit first
            // keeps the exponentials at 1 or below, so none can overflow, and the best one adds
            // exactly 1. Two equal best logits with all others far below would give a sum of 2 and
            // a log-probability of -0.693.
            double normaliser = 0.0;
            for (float logit : logits)
                normaliser += std::exp(static_cast<double>(logit) - *expected);
            const DecoderStep::Choice choice = stepwise.next(tokens[i], suppressed);
            // max_element returns the first of equal maxima, so on a tie next() is expected to
            // take the lowest id.
            EXPECT_EQ(choice.token, expected - logits.begin()) << threads << " threads, step " << i;
            EXPECT_NEAR(choice.logProbability, -std::log(normaliser), 1e-5) << threads << " threads, step " << i;
        }
    }
}

TEST(SpeechRecognizer, AudioContextIsSizedToTheClip)
{
    RecognizerOptions full;
    full.fullAudioContext = true;
    EXPECT_EQ(full.audioPositions(250), 1500u);
    const RecognizerOptions reduced;
    // The figures fit half the frames plus 128, held between 256 and 1500: 500 frames give 250 +
    // 128 = 378, 250 frames give 253 and are raised to 256, and 2744 frames reach 1372 + 128 =
    // 1500.
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 256}, {250, 256}, {500, 378}, {2744, 1500}, {3000, 1500}};
    for (const auto& [frames, positions] : cases)
        EXPECT_EQ(reduced.audioPositions(frames), positions) << frames;

    // A whole-window recogniser decodes as well; its encoder on 1500 positions is checked
    // against the reference by the golden tests.
    const auto r = recognizer(WeightType::F32, full);
    const auto results = r->transcribe(SyntheticModel::goldenAudio(), inLanguage("de", 3));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].tokens.size(), 3u);
}

TEST(SpeechRecognizer, LongAudioIsDecodedWindowByWindow)
{
    const auto r = recognizer(WeightType::Q8_0);
    DecodingOptions options;
    options.language = "en";
    // Two tokens per window are enough, as only the number of results is checked.
    options.sampleLength = 2;
    // A window covers 30 seconds. A remainder of half a second opens no further window, while one
    // of 1.5 seconds does, so 30.5 s gives one result and 31.5 s gives two; 65 s is 30 + 30 + 5
    // and gives three.
    const struct {
        std::size_t seconds10; // tenths of a second
        std::size_t windows;
    } cases[] = {{300, 1}, {305, 1}, {315, 2}, {650, 3}};
    for (const auto& c : cases) {
        // A tenth of a second is 1,600 samples at 16 kHz, so 315 stands for 504,000 samples.
        std::vector<float> audio(c.seconds10 * 1600);
        for (std::size_t n = 0; n < audio.size(); ++n)
            audio[n] = 0.2f * std::sin(0.05f * static_cast<float>(n));
        EXPECT_EQ(r->transcribe(audio, options).size(), c.windows) << c.seconds10;
    }
}

TEST(SpeechRecognizer, SilentWindowsGiveNoResult)
{
    const auto r = recognizer(WeightType::F32);
    DecodingOptions options;
    options.language = "en";
    options.sampleLength = 4;
    options.noSpeechThreshold = -1.0; // every window's no-speech probability is above it
    options.logProbThreshold = 1.0;   // and every average log-probability below it
    EXPECT_TRUE(r->transcribe(SyntheticModel::goldenAudio(), options).empty());
    // A window is dropped only when both conditions hold. The no-speech probability is still above
    // its threshold, but the average is now above its own too, so the result is kept.
    options.logProbThreshold = -1e9;
    EXPECT_EQ(r->transcribe(SyntheticModel::goldenAudio(), options).size(), 1u);
}

TEST(SpeechRecognizer, DecodingHonoursSuppressionAndTheContextLimit)
{
    const auto r = recognizer(WeightType::F32);
    const Golden g(QStringLiteral(ELLOWMARCH_SPEECH_GOLDEN_DIR "/f32.txt"));
    const std::vector<int> reference = g.ints("de_tokens");
    DecodingOptions options;
    options.language = "de";
    options.promptTokens = {1000, 2000, 3000};
    options.sampleLength = 24;
    // With this prompt and without suppression, the reference run begins with this very token, so
    // the setting has to change the outcome.
    options.suppressTokens = {reference[0]};
    const auto results = r->transcribe(SyntheticModel::goldenAudio(), options);
    ASSERT_EQ(results.size(), 1u);
    for (int token : results[0].tokens)
        EXPECT_NE(token, reference[0]);

    // A prompt longer than the context allows keeps its last 223 tokens, and decoding
    // stops when prompt, start sequence and decoded tokens fill the 448 positions.
    options.suppressTokens.clear();
    options.promptTokens.assign(500, 1000);
    options.sampleLength = 448;
    const auto full = r->transcribe(SyntheticModel::goldenAudio(), options);
    ASSERT_EQ(full.size(), 1u);
    // Marker, prompt and start sequence take 1 + 223 + 4 = 228 of the 448 positions and leave 220.
    // One more token is allowed because the last one decoded is not fed back and so needs no
    // position.
    EXPECT_LE(full[0].tokens.size(), 448u - (1 + 223 + 4) + 1);
    EXPECT_EQ(r->maxTokenContext(), 448);
}

TEST(SpeechRecognizer, ConcurrentTranscriptionsShareOneModel)
{
    const auto r = recognizer(WeightType::Q8_0);
    DecodingOptions options;
    options.language = "de";
    options.sampleLength = 12;
    // A run without competition gives the tokens that each thread must reproduce.
    const std::vector<int> expected = r->transcribe(SyntheticModel::goldenAudio(), options).at(0).tokens;
    // Every thread writes to its own element and the vector is not resized meanwhile, so no lock
    // is needed.
    std::vector<std::vector<int>> seen(4);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while the threads run; r and
    // options are shared and only read.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = r->transcribe(SyntheticModel::goldenAudio(), options).at(0).tokens; });
    // All threads must have ended before seen is read, and destroying a thread that was not joined
    // would end the program.
    for (auto& t : threads)
        t.join();
    for (const auto& tokens : seen)
        EXPECT_EQ(tokens, expected);
}

TEST(SpeechRecognizer, RefusesAudioItCannotRecognise)
{
    const auto r = recognizer(WeightType::F32);
    EXPECT_THROW(r->transcribe({}, {}), SpeechRecognizerError);
    EXPECT_THROW(r->detectLanguage({}), SpeechRecognizerError);
    // A single NaN among valid samples is enough for a refusal.
    EXPECT_THROW(r->transcribe({0.1f, std::nanf(""), 0.2f}, {}), SpeechRecognizerError);
    // "yue" is in the table of supported codes, but this model has only 99 languages and it is not
    // one of them.
    EXPECT_THROW(r->transcribe(SyntheticModel::goldenAudio(), inLanguage("yue")), SpeechRecognizerError);
}

TEST(SpeechRecognizer, LanguageTables)
{
    const auto codes = SpeechRecognizer::supportedLanguageCodes();
    EXPECT_EQ(codes.size(), 100u);
    EXPECT_EQ(codes.front(), "en");
    EXPECT_EQ(codes.back(), "yue");
    // Turns the table round, from name to code into code to names, because a language may have
    // several names: "es" has two, whose order in the table is kept.
    std::map<std::string, std::vector<std::string>> namesByCode;
    for (const auto& [name, code] : SpeechRecognizer::languageNameTable())
        namesByCode[code].push_back(name);
    // Must come before the lookups below, since operator[] adds an empty entry for an unknown code
    // and would change the size.
    EXPECT_EQ(namesByCode.size(), 100u); // every code is named
    EXPECT_EQ(namesByCode["de"], std::vector<std::string>{"german"});
    EXPECT_EQ(namesByCode["es"], (std::vector<std::string>{"spanish", "castilian"}));
    EXPECT_EQ(namesByCode["jw"], std::vector<std::string>{"javanese"});
}

TEST(SpeechRecognizer, LargeV3LayoutHas128MelBinsAndOneHundredLanguages)
{
    SyntheticModel layout;
    layout.melBins = 128;
    // The one entry more than in the other layout is the token of the hundredth language, "yue".
    layout.vocabularySize = 51866;
    layout.encoderLayers = 1;
    layout.decoderLayers = 1;
    const QString path = modelFolder().filePath(QStringLiteral("v3.bin"));
    layout.write(path.toStdString());
    RecognizerOptions options;
    options.threadCount = 2;
    // Loaded directly because the cache in recognizer() tells models apart by weight type and
    // audio context only, not by layout.
    const auto r = SpeechRecognizer::load(path.toStdString(), options);
    EXPECT_EQ(r->languageCodes().size(), 100u);
    const LanguageDetection detection = r->detectLanguage(SyntheticModel::goldenAudio());
    EXPECT_EQ(detection.logProbabilities.size(), 100u);
    EXPECT_EQ(detection.logProbabilities.count("yue"), 1u);
    const auto results = r->transcribe(SyntheticModel::goldenAudio(), inLanguage("yue", 3));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].language, "yue");
}

TEST(SpeechRecognizer, PrewarmingLeavesLaterTranscriptionsAsTheyWouldHaveBeen)
{
    const auto r = recognizer(WeightType::Q8_0);
    const auto before = r->transcribe(SyntheticModel::goldenAudio(), inLanguage("de", 3));
    r->prewarm();
    const auto after = r->transcribe(SyntheticModel::goldenAudio(), inLanguage("de", 3));
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].tokens, before[0].tokens);
    // Compared bit for bit and not within a tolerance: the same model, audio and options must
    // repeat exactly, so prewarm() may leave nothing behind that later calls take up.
    EXPECT_EQ(after[0].averageLogProbability, before[0].averageLogProbability);
}

TEST(SpeechRecognizer, ASyntheticModelSaysItsTranscriptWhateverItHears)
{
    // Both control-token layouts: left to itself, a random model of the large-v3 layout
    // repeats its no-timestamps input and says nothing.
    struct Layout {
        int vocabularySize;
        int melBins;
    };
    // The token 31 occurs twice in a row and is followed once by itself and once by 5000, so the
    // model cannot go by the previous token alone; it has to depend on the position as well.
    const std::vector<int> twelve = {7, 1002, 345, 50256, 12, 998, 40000, 31, 31, 5000, 220, 18};
    for (const Layout layout : {Layout{51865, 80}, Layout{51866, 128}}) {
        for (const std::vector<int>& transcript : {std::vector<int>{2221}, twelve}) {
            SyntheticModel model;
            model.vocabularySize = layout.vocabularySize;
            model.melBins = layout.melBins;
            model.encoderLayers = 1;
            model.decoderLayers = 1;
            model.transcript = transcript;
            // Vocabulary size and transcript length together give each of the four models its own
            // file.
            const QString path = modelFolder().filePath(
                QStringLiteral("says-%1-%2.bin").arg(layout.vocabularySize).arg(transcript.size()));
            model.write(path.toStdString());
            RecognizerOptions options;
            options.threadCount = 2;
            // sampleLength stays at 224, far above both transcripts, so decoding has to end
            // because the model ends it and not because of the limit.
            const auto results = SpeechRecognizer::load(path.toStdString(), options)
                                     ->transcribe(SyntheticModel::goldenAudio(), inLanguage("de"));
            ASSERT_EQ(results.size(), 1u);
            EXPECT_EQ(results[0].tokens, transcript) << layout.vocabularySize;
            EXPECT_GT(results[0].encoderSeconds, 0.0);
            EXPECT_GT(results[0].decoderSeconds, 0.0);
        }
    }
}

} // namespace SpeechRecognizer
