#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace TensorKernels {

class ThreadPool;

// A whole file mapped read-only into memory; the pages are shared by every user.
class MappedFile {
public:
    // Why a file cannot be mapped, as the end of a sentence that names the file
    // ("cannot be opened: No such file or directory").
    class Error : public std::runtime_error {
    public:
        Error(const std::string& what, std::string reason) : std::runtime_error(what), reason_(std::move(reason)) {}

        // The system's words alone ("No such file or directory"), or what the file is not.
        const std::string& reason() const { return reason_; }

    private:
        std::string reason_;
    };

    explicit MappedFile(const std::string& path); // throws Error
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

    // Reads one byte per page, so that the first computation does not wait for the disk.
    void prefault(ThreadPool& pool) const;

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace TensorKernels
