#pragma once

#include "Platform/Linux/FFmpegHandle.h"

#include <QFile>
#include <QString>
#include <cstdint>

struct AVDictionary;

// The decoded frames of a file's main audio stream, one after another. The file is read
// through our own I/O context and every attempt of a container to open another file or a
// network address is refused, so nothing reaches beyond the file the user chose; playlists
// and concatenation lists, which hold nothing but such references, are refused outright.
// Packets that fail to decode are skipped, and a damaged or cut-off end ends the stream; a
// failing read does not. Throws MediaDecodingError (unreadable, unsupported, noAudio).
class FFmpegAudioReader {
public:
    explicit FFmpegAudioReader(const QString& path);

    // The next decoded frame (valid until the next call), or nullptr after the last.
    const AVFrame* nextFrame();
    // The share of the file's bytes read so far, 0...1.
    double fractionRead() const;

private:
    void open(const QString& path);
    void openDecoder();
    bool sendNextPacket();
    // unrecognised: the error came while the contents were being made sense of, so a failure
    // other than of memory or of reading means they are in no form the decoder reads.
    [[noreturn]] void fail(int error, bool unrecognised = false) const;

    static int readPacket(void* reader, uint8_t* buffer, int size);
    static int64_t seek(void* reader, int64_t offset, int whence);
    static int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);

    QFile file_;
    QString readError_;
    FFmpegHandle<AVIOContext> io_;
    FFmpegHandle<AVFormatContext> format_;
    FFmpegHandle<AVCodecContext> codec_;
    FFmpegHandle<AVPacket> packet_;
    FFmpegHandle<AVFrame> frame_;
    int streamIndex_ = -1;
    bool flushed_ = false;
};
