#pragma once

#include "Platform/AudioInput.h"

#include <QByteArray>
#include <mutex>

struct pa_context;
struct pa_operation;
struct pa_server_info;
struct pa_stream;
struct pa_threaded_mainloop;

// The microphone through the PulseAudio client library (PipeWire serves the same
// protocol): records the server's default source, named when inputFormat() is read, in
// that source's own rate and channels as 32-bit floats. The tap runs on the client
// library's own thread. Interruptions come from the server's event subscription: the
// source in use going away (the stream may not move to another device), the server
// itself going away, or another default source; other device events are ignored.
class PulseAudioInput final : public AudioInput {
public:
    PulseAudioInput();
    ~PulseAudioInput() override;

    AudioFormat inputFormat() override;
    void installTap(quint32 bufferFrames, AudioFormat format, TapBlock tap) override;
    void removeTap() override;
    void prepare() override;
    std::optional<QString> start() override;
    void stop() override;
    void reset() override;
    void setConfigurationChangeHandler(std::function<void()> handler) override;

private:
    class MainloopLock;

    bool connectLocked();
    void disconnectLocked();
    bool waitLocked(const std::function<bool()>& done);
    void waitLocked(pa_operation* operation);
    QByteArray defaultSourceLocked();
    AudioFormat sourceFormatLocked(const QByteArray& name);
    bool waitForStreamLocked();
    void dropStreamLocked();
    void deliverLocked(const void* data, size_t bytes);
    void serverChangedLocked(const pa_server_info* info);
    void notifyConfigurationChange();
    QString lastErrorLocked() const;

    // The client library's callbacks, run on its thread with the main loop's lock held.
    struct Callbacks;

    pa_threaded_mainloop* mainloop_ = nullptr;
    // Below: reached only with the main loop's lock held (the library's callbacks hold it).
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    bool running_ = false;
    QByteArray sourceName_;
    uint32_t sourceIndex_;
    QByteArray defaultSource_;
    quint32 tapFrames_ = 0;
    AudioFormat tapFormat_;
    TapBlock tap_;

    std::mutex handlerMutex_;
    std::function<void()> handler_;
};
