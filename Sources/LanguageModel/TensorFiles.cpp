/*
 * Maps the weight files of a folder and merges their tables of contents into one map from tensor
 * name to view. The constructor takes the file names from the index if there is one, otherwise the
 * single default file, and passes each to add(). There the file is mapped, its header parsed and
 * its views stored; the mapping is kept in files_ because the views point into it. Lookups
 * afterwards only read the map.
 */
#include "LanguageModel/TensorFiles.h"

#include "LanguageModel/ModelError.h"
#include "LanguageModel/SafetensorsHeader.h"
#include "TensorKernels/MappedFile.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <set>

namespace LanguageModel {

namespace {

const char* const singleFile = "model.safetensors";
const char* const indexFile = "model.safetensors.index.json";

// The files the index names; each must be a plain file name inside the folder.
std::set<std::string> indexedFiles(const std::filesystem::path& index)
{
    // A file that cannot be opened gives an empty text, which fails the JSON check below like a
    // damaged one.
    std::ifstream in(index, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    const auto damaged = [&](const std::string& what) {
        return ModelError("The model index " + index.string() + " is damaged: " + what + ".");
    };
    if (json.is_discarded() || !json.is_object())
        throw damaged("it is not a JSON object");
    const auto map = json.find("weight_map");
    if (map == json.end() || !map->is_object() || map->empty())
        throw damaged("it has no weight map");
    // Many tensors share a file, and the set keeps each name once, so no file is mapped twice. The
    // tensor names here serve only for messages; the placement comes from the files' own headers.
    std::set<std::string> files;
    for (const auto& [tensor, file] : map->items()) {
        if (!file.is_string())
            throw damaged("the file of tensor " + tensor + " is not a text");
        const std::string name = file.get<std::string>();
        // A zero character would end the name early in system calls, so the file opened would
        // differ from the name checked.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
            || name.find('\0') != std::string::npos)
            throw damaged("the file name " + name + " leads outside the model folder");
        files.insert(name);
    }
    return files;
}

} // namespace

TensorFiles::TensorFiles(const std::filesystem::path& folder)
{
    const std::filesystem::path index = folder / indexFile;
    // The index takes precedence when both it and a single file exist.
    if (std::filesystem::exists(index)) {
        for (const std::string& name : indexedFiles(index))
            add(folder / name);
    } else {
        add(folder / singleFile);
    }
}

TensorFiles::~TensorFiles() = default;

void TensorFiles::add(const std::filesystem::path& path)
{
    std::shared_ptr<const TensorKernels::MappedFile> file;
    try {
        file = std::make_shared<const TensorKernels::MappedFile>(path.string());
    } catch (const TensorKernels::MappedFile::Error& error) {
        // Callers then have one error type to catch for mapping and parsing failures.
        throw ModelError("The model file " + path.string() + " " + error.what() + ".");
    }
    for (auto& [name, view] : SafetensorsHeader::parse(file->data(), file->size(), path.string())) {
        // emplace leaves an existing entry alone and reports it, so a name held by two files is an
        // error rather than a silent choice.
        if (!tensors_.emplace(name, std::move(view)).second)
            throw ModelError("The model files hold tensor " + name + " twice.");
    }
    // Moving the pointer does not move the mapping, so the views stored above remain valid.
    files_.push_back(std::move(file));
}

const TensorView* TensorFiles::find(const std::string& name) const
{
    const auto found = tensors_.find(name);
    return found == tensors_.end() ? nullptr : &found->second;
}

std::size_t TensorFiles::bytes() const
{
    // Counts whole files, headers included.
    std::size_t total = 0;
    for (const auto& file : files_)
        total += file->size();
    return total;
}

} // namespace LanguageModel
