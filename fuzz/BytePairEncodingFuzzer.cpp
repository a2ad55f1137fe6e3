#include "Tokenizers/TokenizerJson.h"
#include "Tokenizers/WhisperTokenizer.h"

#include <QFileInfo>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

// Encodes arbitrary bytes with the real Whisper and Qwen vocabularies. The Whisper
// tokenizer keeps every byte, so its tokens join back to the input. The Qwen tokenizer
// first brings the text to NFC, so its tokens join to a text that encodes to itself.
namespace {

struct Vocabularies {
    std::unique_ptr<Tokenizers::WhisperTokenizer> whisper;
    std::unique_ptr<Tokenizers::Tokenizer> qwen;
};

QString testData(const char* relative)
{
    return QStringLiteral(ELLOWMARCH_TESTDATA_DIR "/") + QLatin1String(relative);
}

const Vocabularies& vocabularies()
{
    static const Vocabularies loaded = [] {
        Vocabularies result;
        const QString whisper = testData("whisper/multilingual.tiktoken");
        const QString qwen = testData("qwen3/tokenizer.json");
        if (!QFileInfo::exists(whisper) || !QFileInfo::exists(qwen)) {
            std::fprintf(stderr, "BytePairEncodingFuzzer: shared test data absent, nothing to fuzz\n");
            return result;
        }
        result.whisper = std::make_unique<Tokenizers::WhisperTokenizer>(
            Tokenizers::WhisperTokenizer::fromTiktokenFile(whisper, 51866));
        result.qwen = std::make_unique<Tokenizers::Tokenizer>(Tokenizers::TokenizerJson::read(qwen));
        return result;
    }();
    return loaded;
}

std::string joined(const Tokenizers::Tokenizer& tokenizer, const std::vector<int>& ids)
{
    std::string bytes;
    for (const int id : ids)
        bytes += tokenizer.bytesOf(id, false);
    return bytes;
}

} // namespace

// The vocabularies take seconds to load under the sanitizers; loading them before the first
// input keeps that out of the time limit of each input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vocabularies();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Vocabularies& tokenizers = vocabularies();
    if (!tokenizers.whisper)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    const Tokenizers::Tokenizer& whisper = tokenizers.whisper->tokenizer();
    if (joined(whisper, tokenizers.whisper->encode(text)) != text)
        std::abort();

    const std::string normalized = joined(*tokenizers.qwen, tokenizers.qwen->encodeOrdinary(text));
    if (joined(*tokenizers.qwen, tokenizers.qwen->encodeOrdinary(normalized)) != normalized)
        std::abort();
    tokenizers.qwen->decode(tokenizers.qwen->encode(text), true);
    return 0;
}
