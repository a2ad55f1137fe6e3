#pragma once

#include "LanguageModel/TensorView.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TensorKernels {
class MappedFile;
}

namespace LanguageModel {

// The weights of a model folder: `model.safetensors`, or the files that
// `model.safetensors.index.json` lists. Each file is mapped read-only and checked; the
// views stay valid as long as this object lives. Throws ModelError.
class TensorFiles {
public:
    explicit TensorFiles(const std::filesystem::path& folder);
    ~TensorFiles();
    TensorFiles(const TensorFiles&) = delete;
    TensorFiles& operator=(const TensorFiles&) = delete;

    // Null when no file holds the tensor.
    const TensorView* find(const std::string& name) const;
    const std::map<std::string, TensorView>& tensors() const { return tensors_; }
    // Bytes of all mapped files.
    std::size_t bytes() const;
    const std::vector<std::shared_ptr<const TensorKernels::MappedFile>>& files() const { return files_; }

private:
    void add(const std::filesystem::path& file);

    std::vector<std::shared_ptr<const TensorKernels::MappedFile>> files_;
    std::map<std::string, TensorView> tensors_;
};

} // namespace LanguageModel
