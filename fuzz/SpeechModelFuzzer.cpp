#include "SpeechRecognizer/RecognizerOptions.h"
#include "SpeechRecognizer/SpeechRecognizer.h"
#include "SpeechRecognizer/SpeechRecognizerError.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// Loads a model file, from the header through the vocabulary and tensor records to the
// checks of every weight against the hyper-parameters. The file lives in memory.
namespace {

int modelFile()
{
    static const int fd = [] {
        const int created = memfd_create("SpeechModelFuzzer", MFD_CLOEXEC);
        if (created < 0)
            std::abort();
        return created;
    }();
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = modelFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    SpeechRecognizer::RecognizerOptions options;
    options.threadCount = 1;
    try {
        SpeechRecognizer::SpeechRecognizer::load("/proc/self/fd/" + std::to_string(fd), options);
    } catch (const SpeechRecognizer::SpeechRecognizerError&) {
    }
    return 0;
}
