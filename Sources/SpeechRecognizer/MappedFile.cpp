/*
 * Maps a regular file for reading and unmaps it on destruction; the descriptor is closed on every
 * path once opened, since a mapping outlives it.
 */
#include "SpeechRecognizer/MappedFile.h"

#include "SpeechRecognizer/SpeechRecognizerError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SpeechRecognizer {

MappedFile::MappedFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw SpeechRecognizerError("The speech model file " + path + " cannot be opened: " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw SpeechRecognizerError("The speech model " + path + " is not a regular file.");
    }
    size_ = static_cast<std::size_t>(info.st_size);
    // mmap refuses a length of zero, so an empty file leaves data_ null and size_ 0.
    if (size_ > 0) {
        void* mapping = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapping == MAP_FAILED) {
            // Saved first, because close may change errno.
            const int error = errno;
            ::close(fd);
            throw SpeechRecognizerError("The speech model file " + path + " cannot be read: " + std::strerror(error));
        }
        data_ = static_cast<const std::uint8_t*>(mapping);
    }
    ::close(fd);
}

MappedFile::~MappedFile()
{
    // Null only for an empty file, which has nothing to unmap.
    if (data_)
        ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

} // namespace SpeechRecognizer
