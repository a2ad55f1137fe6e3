/*
 * Maps a regular file read-only for the lifetime of the object and can touch its pages ahead of
 * use from several threads. The constructor either completes the mapping or throws; the destructor
 * unmaps.
 */
#include "TensorKernels/MappedFile.h"

#include "TensorKernels/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TensorKernels {

namespace {
constexpr std::size_t pageBytes = 4096;
constexpr std::size_t pagesPerTask = 1024;
} // namespace

MappedFile::MappedFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const std::string reason = std::strerror(errno);
        throw Error("cannot be opened: " + reason, reason);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // Opening a directory for reading succeeds, so the type is checked here. The descriptor is
        // closed by hand before each throw.
        throw Error("is not a regular file", "not a regular file");
    }
    size_ = static_cast<std::size_t>(info.st_size);
    // mmap rejects a length of zero, so an empty file keeps data_ unset.
    if (size_ > 0) {
        void* mapping = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapping == MAP_FAILED) {
            // Saved first because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            const std::string reason = std::strerror(error);
            throw Error("cannot be read: " + reason, reason);
        }
        data_ = static_cast<const std::uint8_t*>(mapping);
    }
    ::close(fd);
}

MappedFile::~MappedFile()
{
    if (data_)
        ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

void MappedFile::prefault(ThreadPool& pool) const
{
    const std::size_t pages = (size_ + pageBytes - 1) / pageBytes;
    std::atomic<unsigned> sink{0};
    pool.parallelFor((pages + pagesPerTask - 1) / pagesPerTask, [&](std::size_t task) {
        unsigned sum = 0;
        const std::size_t end = std::min(pages, (task + 1) * pagesPerTask);
        // One byte per page makes the kernel bring it in. A file of 10,000,000 bytes has 2442
        // pages: three tasks, the last with 394.
        for (std::size_t p = task * pagesPerTask; p < end; ++p)
            sum += data_[p * pageBytes];
        // Gives the reads a used result, so the compiler keeps them.
        sink += sum;
    });
}

} // namespace TensorKernels
