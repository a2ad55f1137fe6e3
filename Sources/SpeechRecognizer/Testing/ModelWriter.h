#pragma once

#include "SpeechRecognizer/ModelFile.h"
#include "TensorKernels/WeightType.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace SpeechRecognizer {

// Writes a ggml model file piece by piece, in the order ModelFile reads it: the header,
// the mel filters, the vocabulary, then any number of tensors. Float values are stored in
// the tensor's type (F32, F16 or Q8_0). Errors are std::runtime_error.
class ModelWriter {
public:
    explicit ModelWriter(const std::filesystem::path& path);

    // The ggml file type of a model whose matrices have the given type.
    static int fileType(TensorKernels::WeightType matrices);

    void header(const HyperParameters& hyper);
    // [bins x ModelFile::melFilterLength] values.
    void melFilters(int bins, const std::vector<float>& filters);
    void vocabulary(const std::vector<std::string>& tokens);
    // shape outermost first, as ModelFile reports it.
    void tensor(const std::string& name, const std::vector<std::size_t>& shape, TensorKernels::WeightType type,
                const std::vector<float>& values);
    // Flushes and checks that everything reached the file.
    void finish();

private:
    void int32(int value);
    void bytes(const void* data, std::size_t count);

    std::filesystem::path path_;
    std::ofstream file_;
};

} // namespace SpeechRecognizer
