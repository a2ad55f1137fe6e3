/*
 * Decodes the audio stream that FFmpeg rates best in a file, one frame per nextFrame() call.
 * Construction does the whole setup: open() recognises the container over callbacks on a QFile,
 * then openDecoder() picks the stream and opens its codec; both throw MediaDecodingError. Later,
 * nextFrame() drains the decoder and has sendNextPacket() feed it when it yields no frame. A
 * failed file read is remembered in readError_, whose text takes precedence over FFmpeg's own
 * error code.
 */
#include "Platform/Linux/FFmpegAudioReader.h"

#include "Platform/MediaDecodingError.h"

#include <algorithm>
#include <array>
#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
constexpr int ioBufferSize = 64 * 1024;

// Containers whose entries are other files or addresses, which the reader refuses to open:
// they give no sound of their own, and a live playlist waits for its next entries forever.
bool isPlaylist(const AVInputFormat& container)
{
    static constexpr std::array<std::string_view, 4> playlists = {"concat", "dash", "hls", "imf"};
    return std::find(playlists.begin(), playlists.end(), std::string_view(container.name)) != playlists.end();
}

QString errorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}
} // namespace

FFmpegAudioReader::FFmpegAudioReader(const QString& path) : file_(path)
{
    open(path);
    openDecoder();
}

void FFmpegAudioReader::open(const QString& path)
{
    if (!file_.open(QIODevice::ReadOnly))
        throw MediaDecodingError(MediaDecodingError::Kind::unreadable, file_.errorString());
    if (auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize))) {
        // The context keeps this pointer for its callbacks, so the reader must stay at one address
        // as long as io_ is used. Once allocated, the context holds the buffer; only a failed
        // allocation leaves it to be freed here.
        io_.reset(avio_alloc_context(buffer, ioBufferSize, 0, this, &readPacket, nullptr, &seek));
        if (!io_)
            av_free(buffer);
    }
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!io_ || !packet_ || !frame_)
        fail(AVERROR(ENOMEM));
    // The path only lends its extension to the format probe; nothing opens it by name.
    const QByteArray name = path.toUtf8();
    const AVInputFormat* container = nullptr;
    // Probing apart from opening lets a playlist be refused before its demuxer runs. The probe
    // rewinds io_, so the open below starts at the first byte again.
    if (int error = av_probe_input_buffer2(io_.get(), &container, name.constData(), nullptr, 0, 0); error < 0)
        fail(error, true);
    if (isPlaylist(*container))
        throw MediaDecodingError(MediaDecodingError::Kind::unsupported,
                                 QStringLiteral("Playlists and lists of other files cannot be read"));

    AVFormatContext* format = avformat_alloc_context();
    if (!format)
        fail(AVERROR(ENOMEM));
    format->pb = io_.get();
    // Containers that name other files (playlists, concatenations, segment lists) open them
    // through io_open or, for nested containers, through protocols: refuse both.
    format->io_open = &refuseOpen;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    // A failed open frees the format context.
    const int opened = avformat_open_input(&format, name.constData(), container, &options);
    av_dict_free(&options);
    // After a failed open the pointer is null, so this reset cannot free the context a second
    // time.
    format_.reset(format);
    if (opened < 0)
        fail(opened, true);
    if (int error = avformat_find_stream_info(format_.get(), nullptr); error < 0)
        fail(error, true);
}

void FFmpegAudioReader::openDecoder()
{
    const AVCodec* decoder = nullptr;
    streamIndex_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (streamIndex_ == AVERROR_STREAM_NOT_FOUND)
        throw MediaDecodingError(MediaDecodingError::Kind::noAudio);
    // Other negative results, such as a stream without a decoder, mean that there is audio but it
    // cannot be decoded.
    if (streamIndex_ < 0)
        fail(streamIndex_, true);
    codec_.reset(avcodec_alloc_context3(decoder));
    if (!codec_)
        fail(AVERROR(ENOMEM));
    // The codec needs the stream's parameters before it is opened.
    if (int error = avcodec_parameters_to_context(codec_.get(), format_->streams[streamIndex_]->codecpar); error < 0)
        fail(error, true);
    if (int error = avcodec_open2(codec_.get(), decoder, nullptr); error < 0)
        fail(error, true);
}

// The frame belongs to the reader and is overwritten by the next call; null means the end of the
// audio.
const AVFrame* FFmpegAudioReader::nextFrame()
{
    for (;;) {
        const int received = avcodec_receive_frame(codec_.get(), frame_.get());
        if (received == 0)
            return frame_.get();
        if (received == AVERROR_EOF || (received == AVERROR(EAGAIN) && flushed_))
            return nullptr;
        // Invalid data costs only the damaged part: the loop goes on with the next packet.
        if (received != AVERROR(EAGAIN) && received != AVERROR_INVALIDDATA)
            fail(received);
        if (!flushed_ && !sendNextPacket()) {
            // An empty packet tells the decoder that the input is over, so it hands out the frames
            // it still holds back. The flag makes sure it is sent once.
            avcodec_send_packet(codec_.get(), nullptr);
            flushed_ = true;
        }
    }
}

// Returns true once the decoder has taken a packet, false when the file yields no more.
bool FFmpegAudioReader::sendNextPacket()
{
    for (;;) {
        // End of file and demuxer errors both end the input here, so a truncated file still gives
        // the sound before the break; only a failed read of the file itself throws.
        if (av_read_frame(format_.get(), packet_.get()) < 0) {
            if (!readError_.isEmpty())
                throw MediaDecodingError(MediaDecodingError::Kind::unreadable, readError_);
            return false;
        }
        const bool ours = packet_->stream_index == streamIndex_;
        // Packets of other streams get a code that is neither success nor out of memory, so the
        // loop passes over them.
        const int sent = ours ? avcodec_send_packet(codec_.get(), packet_.get()) : AVERROR(EAGAIN);
        av_packet_unref(packet_.get());
        if (sent == 0)
            return true;
        // A packet refused for another reason is dropped and the next one is tried.
        if (sent == AVERROR(ENOMEM))
            fail(sent);
    }
}

double FFmpegAudioReader::fractionRead() const
{
    const qint64 size = file_.size();
    // avio_tell gives the position FFmpeg has consumed, while the QFile may be a buffer ahead. At
    // 3 MB of 12 MB the result is 0.25; a size of zero counts as fully read.
    return size > 0 ? std::min(1.0, double(avio_tell(io_.get())) / double(size)) : 1.0;
}

void FFmpegAudioReader::fail(int error, bool unrecognised) const
{
    if (!readError_.isEmpty())
        throw MediaDecodingError(MediaDecodingError::Kind::unreadable, readError_);
    // Running out of memory says nothing about the format, so it is never reported as unsupported.
    throw MediaDecodingError(unrecognised && error != AVERROR(ENOMEM) ? MediaDecodingError::Kind::unsupported
                                                                      : MediaDecodingError::Kind::unreadable,
                             errorText(error));
}

int FFmpegAudioReader::readPacket(void* reader, uint8_t* buffer, int size)
{
    auto* self = static_cast<FFmpegAudioReader*>(reader);
    const qint64 read = self->file_.read(reinterpret_cast<char*>(buffer), size);
    if (read > 0)
        return int(read);
    if (read < 0) {
        self->readError_ = self->file_.errorString();
        return AVERROR(EIO);
    }
    // FFmpeg wants the end of the file as this code, not as a count of zero.
    return AVERROR_EOF;
}

int64_t FFmpegAudioReader::seek(void* reader, int64_t offset, int whence)
{
    QFile& file = static_cast<FFmpegAudioReader*>(reader)->file_;
    // AVSEEK_FORCE is a flag that may be mixed into whence, so it is masked out before the
    // comparison.
    switch (whence & ~AVSEEK_FORCE) {
    // This request asks for the size and must not move the position.
    case AVSEEK_SIZE: return file.size();
    case SEEK_SET: break;
    // Offsets are made absolute first: 20 from position 100 seeks to 120, which is also the value
    // returned.
    case SEEK_CUR: offset += file.pos(); break;
    case SEEK_END: offset += file.size(); break;
    default: return AVERROR(EINVAL);
    }
    return file.seek(offset) ? offset : AVERROR(EINVAL);
}

int FFmpegAudioReader::refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}
