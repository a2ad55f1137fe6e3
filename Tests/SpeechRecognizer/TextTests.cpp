/*
 * Checks that a recognizer takes its tokenizer from the vocabulary inside the model file, and has
 * none when the file holds no vocabulary. Each test writes a model with one encoder and one
 * decoder layer to a temporary folder and loads it back.
 */
#include "Support/TestData.h"

#include "SpeechRecognizer/SpeechRecognizer.h"
#include "SpeechRecognizer/Testing/SyntheticModel.h"
#include "Tokenizers/TiktokenVocabulary.h"
#include "Tokenizers/WhisperTokenizer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace SpeechRecognizer {

using namespace TensorKernels;

TEST(SpeechRecognizerText, TextComesFromTheModelsOwnVocabulary)
{
    ELLOWMARCH_REQUIRE_TESTDATA("whisper/multilingual.tiktoken");
    QTemporaryDir folder;
    SyntheticModel model;
    model.encoderLayers = 1;
    model.decoderLayers = 1;
    model.vocabulary = Tokenizers::TiktokenVocabulary::read(TestData::path("whisper/multilingual.tiktoken"));
    const QString path = folder.filePath(QStringLiteral("with-vocabulary.bin"));
    model.write(path.toStdString());
    RecognizerOptions options;
    options.threadCount = 2;
    const auto recognizer = SpeechRecognizer::load(path.toStdString(), options);

    const Tokenizers::WhisperTokenizer* tokenizer = recognizer->tokenizer();
    // Stops the test here on null, because the lines below dereference the pointer.
    ASSERT_NE(tokenizer, nullptr);
    EXPECT_EQ(tokenizer->encode(" Hello world"), (std::vector<int>{2425, 1002}));
    // Five tokens show that the marker was split like ordinary text; as a special token it would
    // be a single id.
    EXPECT_EQ(tokenizer->encode("<|de|>").size(), 5u); // marker text stays text

    DecodingOptions decoding;
    decoding.language = "de";
    decoding.sampleLength = 16;
    // The prompt is encoded with the model's own tokenizer, so its ids belong to the same
    // vocabulary.
    decoding.promptTokens = tokenizer->encode(" Ellowmarch, Grüß Gott");
    const auto results = recognizer->transcribe(SyntheticModel::goldenAudio(), decoding);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].text.empty());
    // The wording is not pinned; the text only has to match its own tokens when decoded.
    EXPECT_EQ(results[0].text, tokenizer->decode(results[0].tokens));
} // namespace

TEST(SpeechRecognizerText, ModelWithoutVocabularyHasNoTokenizer)
{
    QTemporaryDir folder;
    SyntheticModel model;
    model.encoderLayers = 1;
    model.decoderLayers = 1;
    const QString path = folder.filePath(QStringLiteral("bare.bin"));
    model.write(path.toStdString());
    EXPECT_EQ(SpeechRecognizer::load(path.toStdString())->tokenizer(), nullptr);
}

} // namespace SpeechRecognizer
