#include "Platform/Linux/FFmpegMediaDecoder.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Decodes any file as a media file dropped for transcription. It gives samples with its
// progress rising to the end, or fails with one of the decoder's reasons (a failure to read
// says why), never with a cancellation nobody asked for. The file has no extension, so the
// container is found by its contents alone. The folder also holds a real recording, which
// the playlist and concatenation seeds name: the decoder opens no file but the one it was
// given, as the folder's inotify events show. FFmpeg's libraries are the system's, built
// without coverage counters, so little guides the mutations inside them: the seeds hold one
// file of each container and codec the decoder is asked for.
namespace {

constexpr int sampleRate = 16000;

// The seeds are a few hundred bytes; longer inputs only make the decoding slower.
constexpr std::size_t maximumSize = 8 * 1024;

void write(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        std::abort();
}

// The folder of the input, with a recording beside it: 16 samples of 8-bit sound at 8 kHz.
const QTemporaryDir& folder()
{
    static const QTemporaryDir folder;
    [[maybe_unused]] static const bool neighbourWritten = [] {
        QByteArray neighbour = QByteArrayLiteral("RIFF\x34\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0"
                                                 "\x40\x1f\0\0\x01\0\x08\0"
                                                 "data\x10\0\0\0");
        neighbour += QByteArray(16, '\x90');
        write(folder.filePath(QStringLiteral("neighbour.wav")), neighbour);
        return true;
    }();
    return folder;
}

// Watches the folder for files being opened.
int watchOpens()
{
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, QFile::encodeName(folder().path()).constData(), IN_OPEN) < 0)
        std::abort();
    return watch;
}

// Whether a file of the folder other than the input was opened since the last call.
bool otherFileOpened(int watch)
{
    alignas(inotify_event) std::array<char, 4096> events;
    bool other = false;
    for (ssize_t length; (length = read(watch, events.data(), events.size())) > 0;) {
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events.data() + offset);
            other = other || (event->len > 0 && std::strcmp(event->name, "media") != 0);
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return other;
}

bool expectedFailure(const MediaDecodingError& error)
{
    using Kind = MediaDecodingError::Kind;
    switch (error.kind()) {
    case Kind::unreadable: return !error.message().isEmpty();
    case Kind::unsupported:
    case Kind::noAudio:
    case Kind::converterUnavailable:
    case Kind::conversionFailed:
    case Kind::tooLong: return true;
    case Kind::cancelled: return false;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > maximumSize)
        return 0;
    static FFmpegMediaDecoder decoder;
    static const int watch = watchOpens();
    const QString path = folder().filePath(QStringLiteral("media"));
    write(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    otherFileOpened(watch);

    std::vector<double> fractions;
    try {
        decoder.decode(path, sampleRate, [&](double fraction) { fractions.push_back(fraction); }, {});
    } catch (const MediaDecodingError& error) {
        if (!expectedFailure(error) || otherFileOpened(watch))
            std::abort();
        return 0;
    }
    if (otherFileOpened(watch))
        std::abort();
    if (fractions.empty() || fractions.back() != 1.0)
        std::abort();
    for (std::size_t i = 1; i < fractions.size(); ++i) {
        if (fractions[i] < fractions[i - 1] || fractions[i - 1] < 0)
            std::abort();
    }
    return 0;
}
