/*
 * Checks the reading of safetensors files on two levels: the header parser on bytes held in
 * memory, and ModelWeights on model folders on disk. Most tests begin with something valid, damage
 * one part and look for a fragment of the resulting message through errorOf(). For ModelWeights a
 * synthetic model is written first, then its index or header is rewritten in place. One further
 * test measures how much memory the parser takes for oversized headers.
 */
#include "LanguageModel/ModelError.h"
#include "LanguageModel/ModelWeights.h"
#include "LanguageModel/SafetensorsHeader.h"
#include "LanguageModel/TensorFiles.h"
#include "LanguageModel/Testing/SyntheticModel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/resource.h>

namespace LanguageModel {

namespace {

// A safetensors file: the length, the header text as given, then `dataBytes` bytes.
std::string file(const std::string& header, std::size_t dataBytes)
{
    // The length is eight bytes, lowest first: a header of 300 bytes, 0x12c, starts with 0x2c,
    // 0x01 and six zeros.
    std::string bytes;
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<char>((header.size() >> (8 * i)) & 0xff));
    return bytes + header + std::string(dataBytes, '\x01');
}

// The views returned point into `bytes`, so the string has to outlive them. "test" stands in for
// the file name that messages mention.
std::map<std::string, TensorView> parse(const std::string& bytes)
{
    return SafetensorsHeader::parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), "test");
}

// The most memory the test program has held at once, in kilobytes.
long peakResidentKilobytes()
{
    // ru_maxrss is a high-water mark, in kilobytes on Linux. It never falls, so a difference of
    // two readings shows only growth beyond the earlier peak.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Turns the outcome into text, so that success can be looked for like any message. Exceptions
// other than ModelError pass through and fail the test.
std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ModelError& error) {
        return error.what();
    }
    return "no error";
}

} // namespace

TEST(SafetensorsHeader, ReadsNamesTypesShapesAndDataPlaces)
{
    // Offsets count from the first byte after the header, and entries need not come in the order
    // of their data: "b" is listed before "a" but lies behind it. A size of 0 makes a tensor of no
    // bytes, which may sit at the very end of the data.
    const std::string bytes = file(R"({"__metadata__":{"format":"mlx"},)"
                                   R"("b":{"dtype":"BF16","shape":[2,3],"data_offsets":[16,28]},)"
                                   R"("a":{"dtype":"U32","shape":[4],"data_offsets":[0,16]},)"
                                   R"("empty":{"dtype":"F32","shape":[0,5],"data_offsets":[28,28]}})",
                                   28);
    const auto tensors = parse(bytes);
    // The metadata entry is not a tensor and is left out of the count.
    ASSERT_EQ(tensors.size(), 3u);
    const TensorView& b = tensors.at("b");
    EXPECT_EQ(b.dtype, "BF16");
    EXPECT_EQ(b.shape, (std::vector<std::size_t>{2, 3}));
    // Six values of two bytes each, the same as 28 - 16.
    EXPECT_EQ(b.bytes, 12u);
    // The data are the last 28 bytes, so their start is found without knowing the header's length.
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size() - 28;
    EXPECT_EQ(b.data, data + 16);
    EXPECT_EQ(tensors.at("a").data, data);
    EXPECT_EQ(tensors.at("empty").bytes, 0u);
}

TEST(SafetensorsHeader, RejectsEveryDamageWithAReason)
{
    const std::string tensor = R"("t":{"dtype":"F32","shape":[2,2],"data_offsets":[0,16]})";
    const std::string good = file("{" + tensor + "}", 16);
    // Changing the lowest length byte claims a header of 255 bytes in a file of 81; changing the
    // highest claims nearly 2^63.
    std::string longLength = good;
    longLength[0] = static_cast<char>(0xff);
    std::string hugeLength = good;
    hugeLength[7] = 0x7f;
    // Some cases are chosen so that careless arithmetic would accept them. 4294967296 is 2^32, so
    // the overflowing shape has 2^64 elements, which wraps to 0 in 64 bits and would match the
    // empty range [0,0]. In the overlap case bytes 12 to 15 belong to both tensors, though each
    // range fits its own shape. The shape [2,3] of F32 needs 24 bytes where the offsets give 16.
    const struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"shorter than the length", good.substr(0, 5), "too short"},
        {"length beyond the file", longLength, "exceeds the file"},
        {"length near 2^63", hugeLength, "exceeds the file"},
        {"truncated data", good.substr(0, good.size() - 1), "lies outside the file"},
        {"header not JSON", file("{\"t\": [", 0), "not a JSON object"},
        {"header a list", file("[1,2]", 0), "not a JSON object"},
        {"size and shape disagree", file(R"({"t":{"dtype":"F32","shape":[2,3],"data_offsets":[0,16]}})", 24),
         "where its shape needs 24"},
        {"end before begin", file(R"({"t":{"dtype":"U8","shape":[0],"data_offsets":[8,4]}})", 16), "outside"},
        {"negative offset", file(R"({"t":{"dtype":"U8","shape":[4],"data_offsets":[-4,0]}})", 16), "whole number"},
        {"overlapping tensors", file("{" + tensor + R"(,"u":{"dtype":"U8","shape":[8],"data_offsets":[12,20]}})", 20),
         "overlap"},
        {"unknown dtype", file(R"({"t":{"dtype":"Q4","shape":[1],"data_offsets":[0,1]}})", 1), "unknown dtype Q4"},
        {"shape overflows", file(R"({"t":{"dtype":"F64","shape":[4294967296,4294967296],"data_offsets":[0,0]}})", 0),
         "too large"},
        {"missing offsets", file(R"({"t":{"dtype":"F32","shape":[1]}})", 4), "lacks"},
        {"metadata not an object", file(R"({"__metadata__":3})", 0), "metadata"},
        {"entry a list", file(R"({"t":[{"dtype":"U8"}]})", 0), "is not an object"},
        {"nine sizes", file(R"({"t":{"dtype":"U8","shape":[1,1,1,1,1,1,1,1,1],"data_offsets":[0,1]}})", 1),
         "at most 8 sizes"},
        {"a size a list", file(R"({"t":{"dtype":"U8","shape":[[1]],"data_offsets":[0,1]}})", 1), "whole number"},
        {"offsets a long list", file(R"({"t":{"dtype":"U8","shape":[1],"data_offsets":[0,1,2,3,4,5,6,7,8,9]}})", 1),
         "not a pair"},
    };
    for (const Case& c : cases) {
        const std::string error = errorOf([&] { parse(c.bytes); });
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        // The message also has to carry the name given to the parser, so that a user can tell
        // which file is damaged.
        EXPECT_NE(error.find("test"), std::string::npos) << c.name << " names no file: " << error;
    }
}

// A header may be 100 MB long; what it nests or lists beyond a tensor's fields is read
// past, not built up in memory at dozens of bytes for each byte of text.
TEST(SafetensorsHeader, DeepNestingAndLongListsCostNoMemory)
{
    // About two million elements. At that depth a parser that called itself for each bracket could
    // also exhaust the stack.
    const std::size_t n = 2u << 20;
    const auto repeated = [](const std::string& piece, std::size_t count) {
        std::string text;
        text.reserve(piece.size() * count);
        for (std::size_t i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    // The entry's closing brace is left off so that a case can add further fields before closing
    // it.
    const std::string tensor = R"("t":{"dtype":"U8","shape":[1],"data_offsets":[0,1])";
    const struct Case {
        const char* name;
        std::string header;
        const char* outcome;
    } cases[] = {
        {"nested lists", std::string(n, '['), "not a JSON object"},
        {"nested lists in the metadata",
         R"({"__metadata__":{"a":)" + std::string(n, '[') + std::string(n, ']') + "}," + tensor + "}}", "no error"},
        {"a long list in a tensor's entry", "{" + tensor + R"(,"extra":[)" + repeated("0,", n) + "0]}}", "no error"},
        {"a long shape", R"({"t":{"dtype":"U8","shape":[)" + repeated("1,", n) + R"(1],"data_offsets":[0,1]}})",
         "at most 8 sizes"},
        {"a shape of empty lists",
         R"({"t":{"dtype":"U8","shape":[)" + repeated("[],", n) + R"([]],"data_offsets":[0,1]}})", "at most 8 sizes"},
    };
    for (const Case& c : cases) {
        // The text is built before the first reading, so its own memory does not count against the
        // parser.
        const std::string bytes = file(c.header, 1);
        const long before = peakResidentKilobytes();
        const std::string error = errorOf([&] { parse(bytes); });
        EXPECT_NE(error.find(c.outcome), std::string::npos) << c.name << ": " << error;
        // 16 MB over two million elements allows about 8 bytes for each, too little for a tree of
        // JSON values.
        EXPECT_LT(peakResidentKilobytes() - before, 16 * 1024) << c.name;
    }
}

TEST(ModelWeights, RejectsMissingTensorsWrongTypesAndEscapingShards)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    SyntheticModel model;
    model.layers = 1;
    model.shards = 2;
    model.write(folder);
    // The untouched model has to load, or the failures below would prove nothing about the edits.
    ASSERT_NO_THROW(ModelWeights{folder});

    const std::filesystem::path index = folder / "model.safetensors.index.json";
    std::ifstream in(index);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The temporary stream closes at the end of its statement, so the new index is on disk before
    // ModelWeights reads it.
    const auto withIndex = [&](const std::string& text) {
        std::ofstream(index, std::ios::trunc) << text;
        return errorOf([&] { ModelWeights{folder}; });
    };
    EXPECT_NE(withIndex(R"({"weight_map":{"model.norm.weight":"../model-00001-of-00002.safetensors"}})")
                  .find("leads outside the model folder"),
              std::string::npos);
    // Appending an absolute path to a folder with std::filesystem yields the absolute path alone,
    // so this leaves the folder without any "..".
    EXPECT_NE(withIndex(R"({"weight_map":{"model.norm.weight":"/etc/passwd"}})").find("outside"), std::string::npos);
    EXPECT_NE(
        withIndex(R"({"weight_map":{"model.norm.weight":"model-00001-of-00002.safetensors"}})").find("is missing"),
        std::string::npos)
        << "only the first shard is read, so the other's tensors are missing";
    EXPECT_NE(withIndex("{").find("not a JSON object"), std::string::npos);
    // With the index restored, the removed shard is the only thing wrong in the next check.
    std::ofstream(index, std::ios::trunc) << original;

    std::filesystem::remove(folder / "model-00002-of-00002.safetensors");
    EXPECT_NE(errorOf([&] { ModelWeights{folder}; }).find("cannot be opened"), std::string::npos);
}

TEST(ModelWeights, NamesTheTensorWhoseTypeOrShapeIsWrong)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    SyntheticModel model;
    model.layers = 1;
    model.write(folder);
    const std::filesystem::path weights = folder / "model.safetensors";
    std::ifstream in(weights, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::uint64_t length = 0;
    // The cast to unsigned char comes before the widening: where char is signed, a byte such as
    // 0x90 would otherwise set all the higher bits as well.
    for (int i = 0; i < 8; ++i)
        length |= static_cast<std::uint64_t>(static_cast<unsigned char>(original[i])) << (8 * i);
    const nlohmann::json header = nlohmann::json::parse(original.substr(8, length));
    // Offsets are relative to this part, so it can follow an edited header of another length
    // unchanged.
    const std::string data = original.substr(8 + length);

    const std::string upCodes = "model.layers.0.mlp.up_proj.weight";
    const std::string upScales = "model.layers.0.mlp.up_proj.scales";
    const std::string keyNorm = "model.layers.0.self_attn.k_norm.weight";
    const struct Case {
        std::function<void(nlohmann::json&)> edit;
        const char* reason;
    } cases[] = {
        {[](nlohmann::json& h) { h.erase("model.norm.weight"); }, "tensor model.norm.weight is missing"},
        {[&](nlohmann::json& h) { h[upCodes]["dtype"] = "I32"; }, "up_proj.weight is not 4-bit codes"},
        {[&](nlohmann::json& h) { h[upScales]["dtype"] = "I16"; }, "not both bfloat16 or both float16"},
        {[](nlohmann::json& h) { h["model.norm.weight"]["dtype"] = "I16"; }, "model.norm.weight is not in a float"},
        {[&](nlohmann::json& h) {
             // Still 64 values, so only the shape is wrong and not the number of bytes.
             h[keyNorm]["shape"] = {2, 32};
         },
         "k_norm.weight has the wrong shape"},
    };
    for (const Case& c : cases) {
        nlohmann::json edited = header;
        c.edit(edited);
        const std::string text = edited.dump();
        std::string bytes;
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<char>((text.size() >> (8 * i)) & 0xff));
        // The length is computed anew from the edited text; the stream closes with the statement,
        // before the file is loaded.
        std::ofstream(weights, std::ios::binary | std::ios::trunc) << bytes << text << data;
        const std::string error = errorOf([&] { ModelWeights{folder}; });
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.reason << ": " << error;
    }
}

} // namespace LanguageModel
