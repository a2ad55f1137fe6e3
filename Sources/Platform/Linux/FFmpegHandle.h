#pragma once

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwrContext;

// Frees each FFmpeg object the way its library wants it freed.
struct FFmpegRelease {
    void operator()(AVCodecContext* codec) const;
    void operator()(AVFormatContext* format) const;
    void operator()(AVFrame* frame) const;
    void operator()(AVIOContext* io) const;
    void operator()(AVPacket* packet) const;
    void operator()(SwrContext* resampler) const;
};

template <typename T> using FFmpegHandle = std::unique_ptr<T, FFmpegRelease>;
