/*
 * Records the server's default source on a PulseAudio main loop thread that runs from construction
 * to destruction. A caller first reads inputFormat(), which connects and settles the source name,
 * then installs a tap in that format and calls start(); after reset() the name has to be read
 * again. Code that touches the connection holds the main loop's lock and makes the library's
 * asynchronous requests blocking: it waits, a callback signals, and the condition is tested again.
 * Samples go from the read callback straight to the tap, and lost or changed sources go to the
 * configuration handler, both on the loop's thread.
 */
#include "Platform/Linux/PulseAudioInput.h"

#include "Base/BuildInfo.h"

#include <pulse/pulseaudio.h>

#include <algorithm>

namespace {
// Long enough for a headset that has to switch its profile first.
constexpr pa_usec_t timeLimitMicroseconds = 5 * PA_USEC_PER_SEC;
} // namespace

// Holds the main loop's lock for a scope, which keeps the callbacks out.
// pa_threaded_mainloop_wait() gives the lock up while it sleeps, so callbacks can run then. It
// must not be taken on the loop's own thread, where callbacks already hold it.
class PulseAudioInput::MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* mainloop) : mainloop_(mainloop)
    {
        pa_threaded_mainloop_lock(mainloop_);
    }
    ~MainloopLock() { pa_threaded_mainloop_unlock(mainloop_); }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* mainloop_;
};

struct PulseAudioInput::Callbacks {
    static void contextState(pa_context*, void* self)
    {
        auto* input = static_cast<PulseAudioInput*>(self);
        // Every state change wakes the waiting caller, which tests its own condition again.
        pa_threaded_mainloop_signal(input->mainloop_, 0);
        // running_ stays set here, so one loss may be reported more than once, by the context and
        // by its stream.
        if (input->running_ && !PA_CONTEXT_IS_GOOD(pa_context_get_state(input->context_)))
            input->notifyConfigurationChange();
    }

    static void streamState(pa_stream* stream, void* self)
    {
        auto* input = static_cast<PulseAudioInput*>(self);
        pa_threaded_mainloop_signal(input->mainloop_, 0);
        if (input->running_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            input->notifyConfigurationChange();
    }

    static void read(pa_stream* stream, size_t, void* self)
    {
        auto* input = static_cast<PulseAudioInput*>(self);
        while (pa_stream_readable_size(stream) > 0) {
            const void* data = nullptr;
            size_t bytes = 0;
            // On an error the readable size is (size_t)-1, which passes the loop's test; the
            // failing peek then ends the loop. With zero bytes there is no fragment to drop.
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
                return;
            // A hole in the recording has a length but no data. It is not delivered, yet it must
            // be dropped or the next peek would return it again.
            if (data)
                input->deliverLocked(data, bytes);
            pa_stream_drop(stream);
        }
    }

    static void event(pa_context* context, pa_subscription_event_type_t type, uint32_t index, void* self)
    {
        auto* input = static_cast<PulseAudioInput*>(self);
        const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const int kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
            if (input->running_ && index == input->sourceIndex_)
                input->notifyConfigurationChange();
        } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            // A server event does not say what changed, so the server's current default source is
            // asked for and compared in serverChangedLocked().
            pa_operation_unref(pa_context_get_server_info(context, &Callbacks::serverChanged, self));
        }
    }

    static void serverChanged(pa_context*, const pa_server_info* info, void* self)
    {
        static_cast<PulseAudioInput*>(self)->serverChangedLocked(info);
    }
};

// The thread starts here, but nothing is connected until inputFormat() or start() needs it.
PulseAudioInput::PulseAudioInput() : mainloop_(pa_threaded_mainloop_new()), sourceIndex_(PA_INVALID_INDEX)
{
    pa_threaded_mainloop_set_name(mainloop_, "audio input");
    pa_threaded_mainloop_start(mainloop_);
}

PulseAudioInput::~PulseAudioInput()
{
    {
        // The lock must be released before the loop is stopped: stopping joins the thread, which
        // may itself need the lock to finish.
        MainloopLock lock(mainloop_);
        running_ = false;
        dropStreamLocked();
        disconnectLocked();
    }
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
}

AudioFormat PulseAudioInput::inputFormat()
{
    MainloopLock lock(mainloop_);
    if (!connectLocked())
        return {};
    // Two copies with different lives: defaultSource_ follows the server's later changes, while
    // sourceName_ stays the source that start() will open.
    defaultSource_ = defaultSourceLocked();
    sourceName_ = defaultSource_;
    return sourceName_.isEmpty() ? AudioFormat{} : sourceFormatLocked(sourceName_);
}

void PulseAudioInput::installTap(quint32 bufferFrames, AudioFormat format, TapBlock tap)
{
    MainloopLock lock(mainloop_);
    tapFrames_ = bufferFrames;
    tapFormat_ = format;
    tap_ = std::move(tap);
}

// Taking the lock waits for a running tap call to end, so once this returns the old tap is not
// called again.
void PulseAudioInput::removeTap()
{
    MainloopLock lock(mainloop_);
    tap_ = nullptr;
}

void PulseAudioInput::prepare() {}

std::optional<QString> PulseAudioInput::start()
{
    MainloopLock lock(mainloop_);
    if (stream_)
        return std::nullopt;
    if (!connectLocked())
        return QString::fromUtf8(pa_strerror(PA_ERR_CONNECTIONREFUSED));
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, uint32_t(tapFormat_.sampleRate), uint8_t(tapFormat_.channelCount)};
    // The name is empty when inputFormat() found no source or reset() cleared it; a tap format
    // without a usable rate or channel count fails the second test.
    if (sourceName_.isEmpty() || !pa_sample_spec_valid(&spec))
        return QString::fromUtf8(pa_strerror(PA_ERR_INVALID));
    stream_ = pa_stream_new(context_, BuildInfo::displayName, &spec, nullptr);
    if (!stream_)
        return lastErrorLocked();
    pa_stream_set_state_callback(stream_, &Callbacks::streamState, this);
    pa_stream_set_read_callback(stream_, &Callbacks::read, this);
    pa_buffer_attr attributes;
    attributes.maxlength = uint32_t(-1);
    // These three matter only for playback; -1 leaves them to the server.
    attributes.tlength = attributes.prebuf = attributes.minreq = uint32_t(-1);
    // Asks for fragments of the tap's size: 1024 frames of stereo floats are 1024 * 8 = 8192
    // bytes. At least one frame is asked for, so that the size is never zero.
    attributes.fragsize = uint32_t(pa_frame_size(&spec) * std::max<quint32>(tapFrames_, 1));
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream_, sourceName_.constData(), &attributes, flags) < 0 || !waitForStreamLocked()) {
        // A stream still being created means the wait ran out, which the context's error number
        // would not tell. The error is read before dropping the stream, which talks to the server
        // again.
        const bool timedOut = pa_stream_get_state(stream_) == PA_STREAM_CREATING;
        const QString error = timedOut ? QString::fromUtf8(pa_strerror(PA_ERR_TIMEOUT)) : lastErrorLocked();
        dropStreamLocked();
        return error;
    }
    sourceIndex_ = pa_stream_get_device_index(stream_);
    // Set only once the stream is ready, so a failure while opening is returned to the caller and
    // not also reported as a configuration change.
    running_ = true;
    return std::nullopt;
}

// Keeps the tap and the source name, so start() can follow directly; reset() clears both.
void PulseAudioInput::stop()
{
    MainloopLock lock(mainloop_);
    running_ = false;
    dropStreamLocked();
}

void PulseAudioInput::reset()
{
    MainloopLock lock(mainloop_);
    running_ = false;
    dropStreamLocked();
    tap_ = nullptr;
    sourceName_.clear();
}

void PulseAudioInput::setConfigurationChangeHandler(std::function<void()> handler)
{
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

bool PulseAudioInput::connectLocked()
{
    if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY)
        return true;
    // A context that failed or was closed cannot connect again, so a new one takes its place.
    disconnectLocked();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), BuildInfo::displayName);
    pa_context_set_state_callback(context_, &Callbacks::contextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        disconnectLocked();
        return false;
    }
    const bool ready = waitLocked([this] {
        return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))
               || pa_context_get_state(context_) == PA_CONTEXT_READY;
    });
    // The wait also ends when the connection fails, so its success alone does not mean the context
    // is ready.
    if (!ready || pa_context_get_state(context_) != PA_CONTEXT_READY) {
        disconnectLocked();
        return false;
    }
    pa_context_set_subscribe_callback(context_, &Callbacks::event, this);
    const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
    pa_operation_unref(pa_context_subscribe(context_, mask, nullptr, nullptr));
    return true;
}

void PulseAudioInput::disconnectLocked()
{
    if (!context_)
        return;
    // Callbacks go first, so that our own disconnecting does not come back as a lost connection.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

// Waits on the main loop until done() holds or the time limit passed, so a sound server
// that hangs cannot hold up the caller for long. False on time-out.
bool PulseAudioInput::waitLocked(const std::function<bool()>& done)
{
    struct Alarm {
        pa_threaded_mainloop* mainloop;
        bool rang = false;
    } alarm{mainloop_};
    auto ring = [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
        auto* alarm = static_cast<Alarm*>(data);
        alarm->rang = true;
        pa_threaded_mainloop_signal(alarm->mainloop, 0);
    };
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_);
    timeval deadline;
    // The limit holds for each wait, not for a whole call: inputFormat() can wait three times, for
    // the connection, the name and the format, so about 15 seconds at worst.
    pa_timeval_add(pa_gettimeofday(&deadline), timeLimitMicroseconds);
    pa_time_event* event = api->time_new(api, &deadline, ring, &alarm);
    // Signals are shared by all callbacks, so waking up proves nothing and the condition is tested
    // each time.
    while (!done() && !alarm.rang)
        pa_threaded_mainloop_wait(mainloop_);
    // The timer points to alarm on this stack frame and must be gone before the function returns.
    api->time_free(event);
    return done();
}

// A request ends with its answer, cancelled when the connection fails, or at the time
// limit; a cancelled request calls back no more.
void PulseAudioInput::waitLocked(pa_operation* operation)
{
    // The library returns null when it could not send the request; the caller's query then keeps
    // its empty result.
    if (!operation)
        return;
    if (!waitLocked([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }))
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
}

QByteArray PulseAudioInput::defaultSourceLocked()
{
    // Lives on this stack frame. That works because waitLocked() finishes or cancels the request
    // before returning, so no late answer can write here.
    struct Query {
        pa_threaded_mainloop* mainloop;
        QByteArray name;
    } query{mainloop_, {}};
    auto answer = [](pa_context*, const pa_server_info* info, void* data) {
        auto* query = static_cast<Query*>(data);
        if (info && info->default_source_name)
            query->name = info->default_source_name;
        pa_threaded_mainloop_signal(query->mainloop, 0);
    };
    waitLocked(pa_context_get_server_info(context_, answer, &query));
    return query.name;
}

AudioFormat PulseAudioInput::sourceFormatLocked(const QByteArray& name)
{
    struct Query {
        pa_threaded_mainloop* mainloop;
        AudioFormat format;
    } query{mainloop_, {}};
    auto answer = [](pa_context*, const pa_source_info* info, int last, void* data) {
        auto* query = static_cast<Query*>(data);
        // The answer comes once for the source with last at 0, then once more as an end mark
        // without info; a failure brings only a negative last and leaves the format at its
        // default.
        if (!last && info)
            query->format = {double(info->sample_spec.rate), info->sample_spec.channels};
        pa_threaded_mainloop_signal(query->mainloop, 0);
    };
    waitLocked(pa_context_get_source_info_by_name(context_, name.constData(), answer, &query));
    return query.format;
}

bool PulseAudioInput::waitForStreamLocked()
{
    waitLocked([this] {
        return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)) || pa_stream_get_state(stream_) == PA_STREAM_READY;
    });
    return pa_stream_get_state(stream_) == PA_STREAM_READY;
}

// Does nothing without a stream, so it may be called repeatedly. It leaves running_ to the
// callers, which clear it first when stopping.
void PulseAudioInput::dropStreamLocked()
{
    if (!stream_)
        return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    sourceIndex_ = PA_INVALID_INDEX;
}

void PulseAudioInput::deliverLocked(const void* data, size_t bytes)
{
    const size_t frameBytes = sizeof(float) * tapFormat_.channelCount;
    if (!tap_ || frameBytes == 0)
        return;
    // The count comes from the bytes received, as the server need not keep to the fragment size
    // asked for: 4096 bytes of stereo make 512 frames.
    const auto frames = quint32(bytes / frameBytes);
    const auto* samples = static_cast<const float*>(data);
    tap_(AudioBuffer{tapFormat_, frames, std::span(samples, size_t(frames) * tapFormat_.channelCount)});
}

void PulseAudioInput::serverChangedLocked(const pa_server_info* info)
{
    const QByteArray name = info && info->default_source_name ? QByteArray(info->default_source_name) : QByteArray();
    // Server events also come for other changes, so an unchanged name is passed over. A failed
    // query keeps the old name, but a server left without a default counts as a change.
    if (!info || name == defaultSource_)
        return;
    defaultSource_ = name;
    notifyConfigurationChange();
}

// Runs the handler with handlerMutex_ and the main loop's lock held. The handler must therefore
// not replace itself or call start(), stop() or the like directly, but pass such work to another
// thread.
void PulseAudioInput::notifyConfigurationChange()
{
    std::lock_guard lock(handlerMutex_);
    if (handler_)
        handler_();
}

QString PulseAudioInput::lastErrorLocked() const
{
    return QString::fromUtf8(pa_strerror(context_ ? pa_context_errno(context_) : PA_ERR_CONNECTIONREFUSED));
}
