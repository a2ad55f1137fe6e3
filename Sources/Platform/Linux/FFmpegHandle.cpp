#include "Platform/Linux/FFmpegHandle.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

void FFmpegRelease::operator()(AVCodecContext* codec) const
{
    avcodec_free_context(&codec);
}

// Opened with our own I/O context, which the format leaves to us.
void FFmpegRelease::operator()(AVFormatContext* format) const
{
    avformat_close_input(&format);
}

void FFmpegRelease::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}

// The context may have replaced the buffer it was given; it frees neither.
void FFmpegRelease::operator()(AVIOContext* io) const
{
    av_freep(&io->buffer);
    avio_context_free(&io);
}

void FFmpegRelease::operator()(AVPacket* packet) const
{
    av_packet_free(&packet);
}

void FFmpegRelease::operator()(SwrContext* resampler) const
{
    swr_free(&resampler);
}
