#include "LanguageModel/SafetensorsHeader.h"

#include "LanguageModel/ModelError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace LanguageModel {

namespace {

constexpr std::size_t lengthBytes = 8;
constexpr std::uint64_t largestHeader = 100u << 20;
constexpr std::size_t largestRank = 8;

std::optional<std::size_t> elementBytes(const std::string& dtype)
{
    static const std::map<std::string, std::size_t> sizes = {
        {"BOOL", 1}, {"U8", 1},  {"I8", 1},  {"F8_E5M2", 1}, {"F8_E4M3", 1}, {"I16", 2}, {"U16", 2}, {"F16", 2},
        {"BF16", 2}, {"I32", 4}, {"U32", 4}, {"F32", 4},     {"F64", 8},     {"I64", 8}, {"U64", 8},
    };
    const auto found = sizes.find(dtype);
    if (found == sizes.end())
        return std::nullopt;
    return found->second;
}

// Reads the header's JSON keeping only what the table of contents is checked on: each
// top-level value, and of a tensor's entry its dtype, shape and data offsets, with no more
// than one size past the longest shape. Everything else (the metadata's values, other
// fields, whatever a list nests) is read past without being stored, so a header of deep
// nesting or endless lists costs no more memory than a few entries. What is kept is what a
// full parse would give for those fields, so the checks and their messages stay the same.
class HeaderReader : public nlohmann::json_sax<nlohmann::json> {
public:
    // The top-level object as far as it is kept; a discarded value when the header is no
    // JSON object.
    nlohmann::json header = nlohmann::json(nlohmann::json::value_t::discarded);

    bool null() override { return scalar(nullptr); }
    bool boolean(bool value) override { return scalar(value); }
    bool number_integer(number_integer_t value) override { return scalar(value); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(value); }
    bool number_float(number_float_t value, const string_t&) override { return scalar(value); }
    bool string(string_t& value) override { return scalar(value); }
    bool binary(binary_t&) override { return scalar(nullptr); }

    bool start_object(std::size_t) override { return open(nlohmann::json::object()); }
    bool start_array(std::size_t) override { return open(nlohmann::json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override
    {
        if (!skipping())
            (depth_ == 1 ? entryName_ : fieldName_) = name;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        header = nlohmann::json(nlohmann::json::value_t::discarded);
        return false;
    }

private:
    bool skipping() const { return skipFrom_ >= 0; }

    // The place a value read now is kept in, or none when it is read past.
    nlohmann::json* slot()
    {
        if (skipping())
            return nullptr;
        switch (depth_) {
        case 1: return &header[entryName_];
        case 2:
            if (entryName_ == "__metadata__"
                || (fieldName_ != "dtype" && fieldName_ != "shape" && fieldName_ != "data_offsets"))
                return nullptr;
            return &header[entryName_][fieldName_];
        case 3: {
            nlohmann::json& list = header[entryName_][fieldName_];
            if (list.size() > largestRank)
                return nullptr;
            list.push_back(nullptr);
            return &list.back();
        }
        default: return nullptr;
        }
    }

    bool scalar(nlohmann::json value)
    {
        if (depth_ == 0)
            return false;
        if (nlohmann::json* place = slot())
            *place = std::move(value);
        return true;
    }

    // Objects are kept down to a tensor's entry, lists down to a field of it; a value nested
    // below keeps its kind but not its contents.
    bool open(nlohmann::json empty)
    {
        if (depth_ == 0) {
            if (!empty.is_object())
                return false;
            header = std::move(empty);
        } else if (nlohmann::json* place = slot()) {
            const bool keepsContents = empty.is_object() ? depth_ == 1 : depth_ == 2;
            *place = std::move(empty);
            if (!keepsContents)
                skipFrom_ = depth_;
        } else if (!skipping()) {
            skipFrom_ = depth_;
        }
        ++depth_;
        return true;
    }

    bool close()
    {
        --depth_;
        if (depth_ == skipFrom_)
            skipFrom_ = -1;
        return true;
    }

    int depth_ = 0;
    // The depth of the outermost value being read past, or -1.
    int skipFrom_ = -1;
    std::string entryName_;
    std::string fieldName_;
};

class Parser {
public:
    explicit Parser(const std::string& name) : name_(name) {}

    void setDataSize(std::size_t size) { dataSize_ = size; }

    [[noreturn]] void fail(const std::string& what) const
    {
        throw ModelError("The model file " + name_ + " is damaged: " + what + ".");
    }

    std::size_t count(const nlohmann::json& value, const std::string& what) const
    {
        if (!value.is_number_unsigned())
            fail(what + " is not a whole number");
        const auto n = value.get<std::uint64_t>();
        if (n > std::numeric_limits<std::size_t>::max())
            fail(what + " is too large");
        return static_cast<std::size_t>(n);
    }

    // The view of one entry, its data at its offset from `data`.
    TensorView tensor(const std::string& key, const nlohmann::json& entry, const std::uint8_t* data) const
    {
        if (!entry.is_object())
            fail("the entry of tensor " + key + " is not an object");
        const auto dtype = entry.find("dtype");
        const auto shape = entry.find("shape");
        const auto offsets = entry.find("data_offsets");
        if (dtype == entry.end() || shape == entry.end() || offsets == entry.end())
            fail("tensor " + key + " lacks its dtype, shape or data offsets");
        if (!dtype->is_string())
            fail("the dtype of tensor " + key + " is not a text");
        TensorView view;
        view.dtype = dtype->get<std::string>();
        const std::optional<std::size_t> width = elementBytes(view.dtype);
        if (!width)
            fail("tensor " + key + " has the unknown dtype " + view.dtype);
        if (!shape->is_array() || shape->size() > largestRank)
            fail("the shape of tensor " + key + " is not a list of at most 8 sizes");
        std::size_t bytes = *width;
        for (const auto& dimension : *shape) {
            const std::size_t n = count(dimension, "a size of tensor " + key);
            view.shape.push_back(n);
            if (n != 0 && bytes > std::numeric_limits<std::size_t>::max() / n)
                fail("tensor " + key + " is too large");
            bytes *= n;
        }
        if (!offsets->is_array() || offsets->size() != 2)
            fail("the data offsets of tensor " + key + " are not a pair");
        const std::size_t begin = count((*offsets)[0], "the first offset of tensor " + key);
        const std::size_t end = count((*offsets)[1], "the end offset of tensor " + key);
        if (begin > end || end > dataSize_)
            fail("tensor " + key + " lies outside the file");
        if (end - begin != bytes)
            fail("tensor " + key + " takes " + std::to_string(end - begin) + " bytes where its shape needs "
                 + std::to_string(bytes));
        view.bytes = bytes;
        view.data = data + begin;
        return view;
    }

private:
    std::size_t dataSize_ = 0;
    const std::string& name_;
};

} // namespace

std::map<std::string, TensorView> SafetensorsHeader::parse(const std::uint8_t* file, std::size_t size,
                                                           const std::string& name)
{
    Parser parser(name);
    if (size < lengthBytes)
        parser.fail("it is too short to hold a header");
    std::uint64_t headerBytes = 0;
    for (std::size_t i = 0; i < lengthBytes; ++i)
        headerBytes |= static_cast<std::uint64_t>(file[i]) << (8 * i);
    if (headerBytes > largestHeader || headerBytes > size - lengthBytes)
        parser.fail("its header length " + std::to_string(headerBytes) + " exceeds the file");

    const char* text = reinterpret_cast<const char*>(file + lengthBytes);
    HeaderReader reader;
    nlohmann::json::sax_parse(text, text + headerBytes, &reader);
    const nlohmann::json& header = reader.header;
    if (!header.is_object())
        parser.fail("its header is not a JSON object");

    const std::uint8_t* data = file + lengthBytes + headerBytes;
    parser.setDataSize(size - lengthBytes - headerBytes);
    std::map<std::string, TensorView> tensors;
    for (const auto& [key, entry] : header.items()) {
        if (key == "__metadata__") {
            if (!entry.is_object())
                parser.fail("its metadata is not an object");
            continue;
        }
        tensors.emplace(key, parser.tensor(key, entry, data));
    }

    std::vector<std::pair<const std::uint8_t*, const std::string*>> starts;
    for (const auto& [key, view] : tensors)
        if (view.bytes > 0)
            starts.emplace_back(view.data, &key);
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 1; i < starts.size(); ++i) {
        if (starts[i - 1].first + tensors.at(*starts[i - 1].second).bytes > starts[i].first)
            parser.fail("tensors " + *starts[i - 1].second + " and " + *starts[i].second + " overlap");
    }
    return tensors;
}

} // namespace LanguageModel
