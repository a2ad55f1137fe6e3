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

    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace SpeechRecognizer
