#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace SpeechRecognizer {

// A whole file mapped read-only into memory; the pages are shared by every user.
class MappedFile {
public:
    explicit MappedFile(const std::string& path); // throws SpeechRecognizerError
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace SpeechRecognizer
