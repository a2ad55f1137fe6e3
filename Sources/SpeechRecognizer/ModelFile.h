#pragma once

#include "SpeechRecognizer/MelFilterBank.h"
#include "TensorKernels/MappedFile.h"
#include "TensorKernels/WeightType.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SpeechRecognizer {

struct HyperParameters {
    int vocabularySize = 0;
    int audioContext = 0;
    int audioState = 0;
    int audioHeads = 0;
    int audioLayers = 0;
    int textContext = 0;
    int textState = 0;
    int textHeads = 0;
    int textLayers = 0;
    int melBins = 0;
    int fileType = 0;
};

struct TensorRecord {
    TensorKernels::WeightType type = TensorKernels::WeightType::F32;
    std::vector<std::size_t> shape; // outermost first, as the network code names it
    const std::uint8_t* data = nullptr;
    std::size_t bytes = 0;

    std::size_t elements() const;
};

// The ggml single-file model: magic, hyper-parameters, mel filters, the text-token
// vocabulary and the tensor records. Every size and offset is checked against the file,
// so a damaged or truncated file is refused with a SpeechRecognizerError.
class ModelFile {
public:
    static constexpr std::uint32_t magic = 0x67676d6c;
    static constexpr int melFilterLength = MelFilterBank::fftBins;

    explicit ModelFile(const std::string& path);

    const HyperParameters& hyperParameters() const { return hyper_; }
    int melFilterBins() const { return melFilterBins_; }
    const std::vector<float>& melFilters() const { return melFilters_; } // [bins x melFilterLength]
    const std::vector<std::string>& vocabulary() const { return vocabulary_; }
    const std::map<std::string, TensorRecord>& tensors() const { return tensors_; }
    const std::string& path() const { return path_; }
    // The mapping the tensor data points into; whoever keeps tensors keeps this alive.
    std::shared_ptr<const TensorKernels::MappedFile> mapping() const { return file_; }

private:
    class Reader;
    void readHeader(Reader& reader);
    void readMelFilters(Reader& reader);
    void readVocabulary(Reader& reader);
    void readTensor(Reader& reader);

    std::string path_;
    std::shared_ptr<const TensorKernels::MappedFile> file_;
    HyperParameters hyper_;
    int melFilterBins_ = 0;
    std::vector<float> melFilters_;
    std::vector<std::string> vocabulary_;
    std::map<std::string, TensorRecord> tensors_;
};

} // namespace SpeechRecognizer
