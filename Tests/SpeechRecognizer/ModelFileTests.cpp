
/*
 * Writes one small valid model file, damages copies of it and checks that loading refuses each
 * with a fitting message. The suite builds the good bytes once; patched() overwrites a 32-bit
 * field in a copy, write() puts the bytes on disk, and loadError() turns the outcome into text,
 * either "loaded" or the error's message. The offsets hold only for the file the fixture writes,
 * so a change to the format or to the fixture's model must be followed in the constants.
 */
#include "SpeechRecognizer/SpeechRecognizer.h"
#include "SpeechRecognizer/SpeechRecognizerError.h"
#include "SpeechRecognizer/Testing/SyntheticModel.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace SpeechRecognizer {

using namespace TensorKernels;

namespace {

// Offsets in a file with 80 mel bins and no vocabulary.
constexpr qsizetype hyperAt = 4, vocabularySizeAt = hyperAt, widthAt = hyperAt + 8, textLayersAt = hyperAt + 32;
// The filters take 80 * 201 * 4 = 64,320 bytes, which puts the vocabulary's token count at 56 +
// 64,320 = 64,376.
constexpr qsizetype melCountAt = 48, filtersAt = 56, vocabularyAt = filtersAt + 80 * 201 * 4;
// With no tokens, the first tensor follows the 4-byte count directly. From here its dimension
// count is at +0, its name's length at +4, its type at +8 and its dimensions from +12, innermost
// first: 3, 80, 64.
constexpr qsizetype tensorAt = vocabularyAt + 4; // encoder.conv1.weight [64, 80, 3]

class DamagedModel : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SyntheticModel model;
        // One layer each keeps the file small, and the case that claims two text layers relies on
        // tensors for just one.
        model.encoderLayers = 1;
        model.decoderLayers = 1;
        const QString path = folder().filePath(QStringLiteral("good.bin"));
        model.write(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        good() = file.readAll();
    }

    // A static inside a function is created on first use and lives until the process ends, so all
    // tests of the suite share one folder; good() works the same way.
    static QTemporaryDir& folder()
    {
        static QTemporaryDir dir;
        return dir;
    }
    static QByteArray& good()
    {
        static QByteArray bytes;
        return bytes;
    }

    static std::string write(const QByteArray& bytes)
    {
        const QString path = folder().filePath(QStringLiteral("damaged.bin"));
        QFile file(path);
        // All damaged files share one name, so truncation matters: a shorter file must not keep
        // the tail of a longer one.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path.toStdString();
    }

    static QByteArray patched(qsizetype at, std::int32_t value)
    {
        QByteArray bytes = good();
        // data() detaches the implicitly shared copy before the write, so good() stays intact for
        // the other cases.
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    }

    // Only SpeechRecognizerError becomes text; another exception would escape and fail the test,
    // so the loader must report damage by this type.
    static std::string loadError(const QByteArray& bytes)
    {
        try {
            SpeechRecognizer::load(write(bytes));
        } catch (const SpeechRecognizerError& error) {
            return error.what();
        }
        return "loaded";
    }
};

} // namespace

TEST_F(DamagedModel, IntactFileLoads)
{
    // The control for the tests below: it shows that their refusals come from the damage and not
    // from the base file.
    EXPECT_EQ(loadError(good()), "loaded");
}

TEST_F(DamagedModel, TruncatedFilesAreRefused)
{
    // The cuts fall into successive parts of the file: before the magic, inside it, in the header
    // fields, the filter count, the filters, the token count, the first tensor's name length and
    // its name, then halfway, and one byte before the end.
    for (qsizetype length : {qsizetype(0), qsizetype(3), qsizetype(20), melCountAt + 2, filtersAt + 1000,
                             vocabularyAt + 2, tensorAt + 7, tensorAt + 30, good().size() / 2, good().size() - 1}) {
        const std::string error = loadError(good().left(length));
        EXPECT_NE(error, "loaded") << length;
        EXPECT_NE(error.find("is damaged"), std::string::npos) << length << ": " << error;
    }
}

TEST_F(DamagedModel, AbsurdOrInconsistentFieldsAreRefused)
{
    // The message is checked as well, so that each file is refused for its own reason. For
    // example, a first dimension of 1 << 30 is implausible in itself, while 1 << 20 passes that
    // check and is refused because the file ends before the data do.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"wrong magic", patched(0, 0x46464952), "not a speech model"},
        {"huge vocabulary", patched(vocabularySizeAt, 0x7fffffff), "out of range"},
        {"negative width", patched(widthAt, -64), "out of range"},
        {"huge mel filter count", patched(melCountAt, 1 << 28), "out of range"},
        {"huge token count", patched(vocabularyAt, 1 << 30), "out of range"},
        {"absurd dimension count", patched(tensorAt, 99), "out of range"},
        {"huge name length", patched(tensorAt + 4, 1 << 30), "out of range"},
        {"unknown tensor type", patched(tensorAt + 8, 5), "unknown tensor type"},
        {"huge tensor", patched(tensorAt + 12, 1 << 30), "implausibly large"},
        {"tensor larger than the file", patched(tensorAt + 12, 1 << 20), "ends inside"},
        {"English-only vocabulary", patched(vocabularySizeAt, 51864), "only multilingual"},
        {"more layers than tensors", patched(textLayersAt, 2), "is missing"},
        {"fewer layers than tensors",
         [] {
             QByteArray b = good();
             const std::int32_t zero = 0;
             std::memcpy(b.data() + hyperAt + 16, &zero, 4); // audio layers 0 is out of range
             return b;
         }(),
         "out of range"},
        {"shape that disagrees",
         [] {
             // Swapping two dimensions leaves the element count at 64 * 80 * 3 = 15,360, so the
             // data still fit and only the comparison of shapes can object.
             QByteArray b = patched(tensorAt + 16, 64); // [64, 80, 3] stored as [80, 64, 3]
             const std::int32_t outer = 80;
             std::memcpy(b.data() + tensorAt + 20, &outer, 4);
             return b;
         }(),
         "wrong shape"},
    };
    for (const auto& c : cases) {
        const std::string error = loadError(c.bytes);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(DamagedModel, MissingFilesAreRefused)
{
    EXPECT_THROW(SpeechRecognizer::load(folder().filePath(QStringLiteral("absent.bin")).toStdString()),
                 SpeechRecognizerError);
    // This path exists but is a folder, so a test for mere existence would not be enough.
    EXPECT_THROW(SpeechRecognizer::load(folder().path().toStdString()), SpeechRecognizerError);
}

} // namespace SpeechRecognizer
