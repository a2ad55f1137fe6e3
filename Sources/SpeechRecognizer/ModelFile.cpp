/*
 * Parses a ggml model file through a memory mapping, strictly from front to back. A Reader holds
 * the position, and the constructor hands it to the section readers in file order, since no
 * section stores where it starts. Numbers, filters and vocabulary are copied into members, while
 * tensor data stays in the mapping and is only pointed to. The first failed check throws, so a
 * ModelFile that exists has been read to its last byte.
 */
#include "SpeechRecognizer/ModelFile.h"

#include "SpeechRecognizer/SpeechRecognizerError.h"

#include <algorithm>
#include <cstring>

namespace SpeechRecognizer {

using namespace TensorKernels;

namespace {

constexpr int maxDimensions = 4;
constexpr int maxNameLength = 256;
constexpr std::size_t maxTokenBytes = 4096;
constexpr int maxVocabularySize = 1 << 20;

// Turns the mapping's own exception into the recogniser's error type, keeping the system's reason
// as the detail.
std::shared_ptr<const MappedFile> map(const std::string& path)
{
    try {
        return std::make_shared<const MappedFile>(path);
    } catch (const MappedFile::Error& error) {
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::unreadableModel,
                                    "The speech model file " + path + " " + error.what() + ".", path, error.reason());
    }
}

} // namespace

// The product of the dimensions; an empty shape gives 1, as for a scalar.
std::size_t TensorRecord::elements() const
{
    std::size_t n = 1;
    for (std::size_t d : shape)
        n *= d;
    return n;
}

// A cursor over the mapped bytes that keeps offset_ <= size_. It borrows the data, so the
// MappedFile must outlive it.
class ModelFile::Reader {
public:
    Reader(const MappedFile& file, const std::string& path) : data_(file.data()), size_(file.size()), path_(path) {}

    bool atEnd() const { return offset_ == size_; }
    std::size_t remaining() const { return size_ - offset_; }

    // The offset named is that of the next unread byte: for a number out of range it lies just
    // past that number, for a truncated file at the start of the piece that did not fit.
    [[noreturn]] void fail(const std::string& what) const
    {
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::damagedModel,
                                    "The speech model file " + path_ + " is damaged: " + what + " (at byte "
                                        + std::to_string(offset_) + ").",
                                    path_);
    }

    const std::uint8_t* take(std::size_t bytes, const char* what)
    {
        // Compared with what is left rather than as offset_ + bytes, which could wrap around for a
        // huge request.
        if (bytes > size_ - offset_)
            fail(std::string("it ends inside ") + what);
        const std::uint8_t* p = data_ + offset_;
        offset_ += bytes;
        return p;
    }

    std::int32_t int32(const char* what)
    {
        std::int32_t value;
        // Copied because a number may lie at an unaligned address, for instance after a token of
        // five bytes. The bytes are taken in the machine's own order.
        std::memcpy(&value, take(4, what), 4);
        return value;
    }

    // Sizes go through here before they become std::size_t, where a negative value would turn into
    // a huge one.
    int count(const char* what, int minimum, int maximum)
    {
        const std::int32_t value = int32(what);
        if (value < minimum || value > maximum)
            fail(std::string("the ") + what + " " + std::to_string(value) + " is out of range");
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
    std::string path_;
};

ModelFile::ModelFile(const std::string& path) : path_(path), file_(map(path))
{
    Reader reader(*file_, path);
    readHeader(reader);
    readMelFilters(reader);
    readVocabulary(reader);
    // No tensor count is stored, so records are read until the cursor stands exactly at the end.
    // Stray bytes after the last record are parsed as another one.
    while (!reader.atEnd())
        readTensor(reader);
}

void ModelFile::readHeader(Reader& reader)
{
    std::uint32_t fileMagic;
    std::memcpy(&fileMagic, reader.take(4, "the magic number"), 4);
    // Checked apart from the other fields so that a file of another format gets a message of its
    // own rather than a complaint about damage.
    if (fileMagic != magic)
        throw SpeechRecognizerError(SpeechRecognizerError::Kind::damagedModel,
                                    "The file " + path_ + " is not a speech model in ggml format.", path_);
    hyper_.vocabularySize = reader.count("vocabulary size", 1, maxVocabularySize);
    hyper_.audioContext = reader.count("audio context", 1, 1 << 16);
    hyper_.audioState = reader.count("audio width", 1, 1 << 16);
    hyper_.audioHeads = reader.count("audio head count", 1, 1 << 10);
    hyper_.audioLayers = reader.count("audio layer count", 1, 1 << 10);
    hyper_.textContext = reader.count("text context", 1, 1 << 16);
    hyper_.textState = reader.count("text width", 1, 1 << 16);
    hyper_.textHeads = reader.count("text head count", 1, 1 << 10);
    hyper_.textLayers = reader.count("text layer count", 1, 1 << 10);
    hyper_.melBins = reader.count("mel bin count", 1, 1 << 10);
    hyper_.fileType = reader.count("file type", 0, 1 << 20);
}

void ModelFile::readMelFilters(Reader& reader)
{
    melFilterBins_ = reader.count("mel filter count", 1, 1 << 10);
    // Equal limits make this a test for exactly 201, the row length that the size below relies on.
    reader.count("mel filter length", melFilterLength, melFilterLength);
    const std::size_t n = static_cast<std::size_t>(melFilterBins_) * melFilterLength;
    const std::uint8_t* filters = reader.take(n * sizeof(float), "the mel filters");
    melFilters_.resize(n);
    std::memcpy(melFilters_.data(), filters, n * sizeof(float));
}

void ModelFile::readVocabulary(Reader& reader)
{
    const int tokens = reader.count("vocabulary token count", 0, maxVocabularySize);
    // Each token takes at least its four-byte length: a count the file cannot hold must not
    // reserve memory for it.
    vocabulary_.reserve(std::min(static_cast<std::size_t>(tokens), reader.remaining() / 4));
    for (int i = 0; i < tokens; ++i) {
        const auto length = static_cast<std::size_t>(reader.count("token length", 0, maxTokenBytes));
        const auto* bytes = reinterpret_cast<const char*>(reader.take(length, "the vocabulary"));
        // Built from the explicit length, so a token may be empty or hold zero bytes.
        vocabulary_.emplace_back(bytes, length);
    }
}

void ModelFile::readTensor(Reader& reader)
{
    const int dimensions = reader.count("tensor dimension count", 1, maxDimensions);
    const int nameLength = reader.count("tensor name length", 1, maxNameLength);
    const int typeNumber = reader.int32("tensor type");
    const auto type = WeightTypeInfo::fromNumber(typeNumber);
    if (!type)
        reader.fail("unknown tensor type " + std::to_string(typeNumber));
    TensorRecord record;
    record.type = *type;
    record.shape.resize(static_cast<std::size_t>(dimensions));
    std::size_t elements = 1;
    for (int i = 0; i < dimensions; ++i) {
        // Stored innermost first; the elements fit comfortably in 64 bits with 2^31 per axis.
        const auto size = static_cast<std::size_t>(reader.count("tensor dimension", 1, 1 << 30));
        // Filled from the back to put the outermost dimension first: 3, 80, 384 in the file
        // becomes {384, 80, 3}.
        record.shape[static_cast<std::size_t>(dimensions - 1 - i)] = size;
        // Dividing the limit tests the product before it is formed. With 1024 elements so far, a
        // size of 2^30 just passes, as 2^40 / 2^30 = 1024; with 1025 it fails.
        if (elements > (std::size_t(1) << 40) / size)
            reader.fail("a tensor is implausibly large");
        elements *= size;
    }
    const std::string name(
        reinterpret_cast<const char*>(reader.take(static_cast<std::size_t>(nameLength), "a tensor name")),
        static_cast<std::size_t>(nameLength));
    const std::size_t rowBytes = WeightTypeInfo::rowBytes(record.type, record.shape.back());
    if (rowBytes == 0)
        reader.fail("tensor " + name + " has rows that are not whole blocks");
    // Bytes per row times the number of rows. An F32 tensor {384, 80, 3} has 92160 / 3 = 30720
    // rows of 12 bytes, 368640 in all.
    record.bytes = rowBytes * (elements / record.shape.back());
    record.data = reader.take(record.bytes, ("the data of tensor " + name).c_str());
    // emplace leaves an existing entry alone and reports false, which is how a repeated name is
    // noticed.
    if (!tensors_.emplace(name, std::move(record)).second)
        reader.fail("tensor " + name + " appears twice");
}

} // namespace SpeechRecognizer
