#pragma once

#include "EllowmarchHub/Services/DecodedAudio.h"
#include "EllowmarchHub/Services/TranscriberError.h"
#include "Platform/MediaDecoder.h"

#include <QString>

// Audio and video files for the file-transcription tab: their sound as the speech engine
// takes it, and subtitles for a transcript. No shared state; callable from any thread.
namespace FileTranscriberService {

// The speech engine's sample rate.
inline constexpr int sampleRate = 16000;

// The first channel of the file's audio, streamed through the platform's media decoder and
// resampled to 16 kHz. Blocks until the whole file is decoded: call it off the main thread.
// progress (on the decoding thread) follows a long file; a stop request ends the call with
// MediaDecodingError of kind `cancelled`. Throws TranscriberError: fileNotFound when
// nothing is at the path, emptyAudio when the file holds no audio frames, decodingFailed
// with the decoder's text otherwise.
DecodedAudio loadAudioSamples(const QString& path, const MediaDecoder::Progress& progress = {},
                              std::stop_token stop = {});

// One cue per sentence (split at ".", "!", "?" and line breaks), all of equal length,
// together spanning the duration; a text without any sentence gives one cue of 0 to 5 s.
QString generateSRT(const QString& text, double duration);

} // namespace FileTranscriberService
