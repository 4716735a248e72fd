/*
 * Implements the audio host on PortAudio: the library is started on first use, devices are queried
 * by index, and an input stream passes its blocks to an InputHandler. PortAudio is not
 * thread-safe, so the host and its streams share one mutex for device queries and stream control.
 * The public host methods lock it first and then call ensure_initialized, which the helpers rely
 * on. The audio callback runs without that mutex.
 */
#include "audio/portaudio_host.hpp"

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "audio/audio_library_messages.hpp"

namespace glowmere::audio {

namespace {

std::string pa_error_text(PaError err) {
    std::string text = Pa_GetErrorText(err);
    // Only this code has a matching host error behind it; for others the last host error could
    // stem from an earlier call.
    if (err == paUnanticipatedHostError) {
        if (const PaHostErrorInfo* info = Pa_GetLastHostErrorInfo(); info && info->errorText && *info->errorText)
            text += std::string(": ") + info->errorText;
    }
    return text;
}

const PaDeviceInfo* input_device_info(DeviceId device) {
    const PaDeviceIndex count = Pa_GetDeviceCount();
    // A negative count is an error code and must be caught before the cast. Unknown indexes and
    // output-only devices also give null, so callers need a single check.
    if (count < 0 || device >= static_cast<DeviceId>(count)) return nullptr;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(static_cast<PaDeviceIndex>(device));
    return info && info->maxInputChannels > 0 ? info : nullptr;
}

std::optional<PaSampleFormat> pa_format(SampleFormat format) {
    switch (format) {
        case SampleFormat::F32: return paFloat32;
        case SampleFormat::I32: return paInt32;
        case SampleFormat::I16: return paInt16;
        default: return std::nullopt;  // PortAudio has no U16 or F64
    }
}

std::uint16_t stream_channels(const PaDeviceInfo& info) {
    // Only the first channel is analysed; two keeps devices happy that refuse mono.
    return static_cast<std::uint16_t>(std::clamp(info.maxInputChannels, 1, 2));
}

std::uint32_t default_rate(const PaDeviceInfo& info) {
    // Adding 0.5 before truncation rounds to the nearest rate, so 22049.7 becomes 22050. Zero,
    // negative, NaN and huge rates fail the test and give 48000; the upper bound also keeps the
    // conversion within 32 bits.
    return info.defaultSampleRate > 0 && info.defaultSampleRate < 1e7
               ? static_cast<std::uint32_t>(info.defaultSampleRate + 0.5)
               : 48000u;
}

}  // namespace

// One PortAudio input stream, used in the order open, start, poll, destruction. PortAudio keeps
// the object's address as callback data, so it must stay in place while open, and the handler,
// held by reference, must outlive it.
class PortAudioHost::Stream final : public InputStream {
public:
    Stream(std::shared_ptr<std::mutex> host_mutex, InputHandler& handler, SampleFormat format, std::uint16_t channels)
        : host_mutex_(std::move(host_mutex)), handler_(handler), format_(format), channels_(channels) {}

    ~Stream() override {
        // Has to come before the lock: when opening fails, build_input_stream destroys this object
        // while it still holds the same non-recursive mutex, and locking again would deadlock.
        if (!stream_) return;
        std::lock_guard lock(*host_mutex_);
        // Abort drops pending buffers instead of waiting for them. The callback never takes the
        // host mutex, so holding it here cannot block a callback that is finishing.
        Pa_AbortStream(stream_);
        Pa_CloseStream(stream_);
    }

    // Takes no lock because build_input_stream already holds it, unlike start and poll, which are
    // called from outside.
    util::Status open(PaDeviceIndex device, const PaDeviceInfo& info, double rate, PaSampleFormat format) {
        PaStreamParameters params{};
        params.device = device;
        params.channelCount = channels_;
        params.sampleFormat = format;
        params.suggestedLatency = info.defaultLowInputLatency;
        PaError err = Pa_OpenStream(&stream_, &params, nullptr, rate, paFramesPerBufferUnspecified, paNoFlag,
                                    &Stream::callback, this);
        if (err != paNoError) {
            // Null tells the destructor that there is nothing to close.
            stream_ = nullptr;
            return util::Err(pa_error_text(err));
        }
        return util::Ok();
    }

    util::Status start() override {
        std::lock_guard lock(*host_mutex_);
        PaError err = Pa_StartStream(stream_);
        if (err != paNoError) return util::Err(pa_error_text(err));
        started_ = true;
        return util::Ok();
    }

    void poll() override {
        // A stream not yet started would look like one that stopped, and a dead stream is reported
        // once, not on every poll.
        if (!started_ || reported_) return;
        PaError active;
        {
            std::lock_guard lock(*host_mutex_);
            active = Pa_IsStreamActive(stream_);
        }
        // 1 means running, 0 stopped and a negative value an error code. The lock is already
        // released, so the handler is not called with it held.
        if (active == 1) return;
        reported_ = true;
        handler_.on_error(active < 0 ? pa_error_text(active) : "the stream stopped: the device is no longer available");
    }

private:
    static int callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* user) {
        auto* self = static_cast<Stream*>(user);
        // The block's length counts samples, not frames: 512 frames of two channels make 1024. A
        // call without input is skipped, but the stream goes on.
        if (input != nullptr && frames > 0)
            self->handler_.on_block(SampleBlock{self->format_, input, frames * self->channels_, self->channels_});
        return paContinue;
    }

    std::shared_ptr<std::mutex> host_mutex_;
    InputHandler& handler_;
    SampleFormat format_;
    std::uint16_t channels_;
    PaStream* stream_ = nullptr;
    bool started_ = false;
    bool reported_ = false;
};

PortAudioHost::PortAudioHost() : mutex_(std::make_shared<std::mutex>()) {}

PortAudioHost::~PortAudioHost() {
    std::lock_guard lock(*mutex_);
    // Pa_Terminate may only answer a successful Pa_Initialize, so a host that was never used or
    // failed to start skips it.
    if (initialized_) Pa_Terminate();
}

// The caller must hold the mutex. A failure is remembered as well: later calls on this host return
// the same text without starting PortAudio again.
util::Status PortAudioHost::ensure_initialized() {
    if (initialized_) return util::Ok();
    if (!init_error_.empty()) return util::Err(init_error_);
    // Never launch a sound server just to list inputs, nor let the sound
    // libraries talk on standard error.
    quiet_audio_libraries();
    PaError err = Pa_Initialize();
    if (err != paNoError) {
        init_error_ = pa_error_text(err);
        return util::Err(init_error_);
    }
    initialized_ = true;
    return util::Ok();
}

std::optional<DeviceId> PortAudioHost::default_input_device() {
    std::lock_guard lock(*mutex_);
    if (!ensure_initialized()) return std::nullopt;
    PaDeviceIndex index = Pa_GetDefaultInputDevice();
    if (index == paNoDevice || index < 0) return std::nullopt;
    return static_cast<DeviceId>(index);
}

util::Result<std::vector<DeviceId>> PortAudioHost::input_devices() {
    std::lock_guard lock(*mutex_);
    if (auto ok = ensure_initialized(); !ok) return util::Err(std::move(ok).error());
    PaDeviceIndex count = Pa_GetDeviceCount();
    if (count < 0) return util::Err(pa_error_text(count));
    std::vector<DeviceId> devices;
    // The ids are PortAudio's own indexes and may have gaps: with an output-only device at 0 and
    // inputs at 1 and 2, the result is 1, 2.
    for (PaDeviceIndex i = 0; i < count; ++i)
        if (input_device_info(static_cast<DeviceId>(i))) devices.push_back(static_cast<DeviceId>(i));
    return devices;
}

std::optional<std::string> PortAudioHost::device_name(DeviceId device) {
    std::lock_guard lock(*mutex_);
    if (!ensure_initialized()) return std::nullopt;
    const PaDeviceIndex count = Pa_GetDeviceCount();
    if (count < 0 || device >= static_cast<DeviceId>(count)) return std::nullopt;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(static_cast<PaDeviceIndex>(device));
    if (!info || !info->name) return std::nullopt;
    // Copied, since the name's memory belongs to PortAudio.
    return std::string(info->name);
}

util::Result<StreamConfig> PortAudioHost::default_input_config(DeviceId device) {
    std::lock_guard lock(*mutex_);
    if (auto ok = ensure_initialized(); !ok) return util::Err(std::move(ok).error());
    const PaDeviceInfo* info = input_device_info(device);
    if (!info) return util::Err("the device offers no input");
    // PortAudio converts to float itself, so that is the natural default.
    return StreamConfig{stream_channels(*info), default_rate(*info), SampleFormat::F32};
}

util::Result<std::vector<ConfigRange>> PortAudioHost::supported_input_configs(DeviceId device) {
    std::lock_guard lock(*mutex_);
    if (auto ok = ensure_initialized(); !ok) return util::Err(std::move(ok).error());
    const PaDeviceInfo* info = input_device_info(device);
    if (!info) return util::Err("the device offers no input");
    std::vector<ConfigRange> ranges;
    // PortAudio offers no list of rates, so each format is tried at the device's default rate
    // only. A hit becomes a range whose two bounds are equal, and clamping any rate into it gives
    // that one.
    for (SampleFormat format : {SampleFormat::F32, SampleFormat::I32, SampleFormat::I16}) {
        PaStreamParameters params{};
        params.device = static_cast<PaDeviceIndex>(device);
        params.channelCount = stream_channels(*info);
        // Dereferenced unchecked because these three formats all have a PortAudio counterpart;
        // extending the list requires extending pa_format too.
        params.sampleFormat = *pa_format(format);
        params.suggestedLatency = info->defaultLowInputLatency;
        if (Pa_IsFormatSupported(&params, nullptr, info->defaultSampleRate) == paFormatIsSupported)
            ranges.push_back({stream_channels(*info), default_rate(*info), default_rate(*info), format});
    }
    return ranges;
}

util::Result<std::unique_ptr<InputStream>> PortAudioHost::build_input_stream(DeviceId device,
                                                                             const StreamConfig& config,
                                                                             InputHandler& handler) {
    std::lock_guard lock(*mutex_);
    if (auto ok = ensure_initialized(); !ok) return util::Err(std::move(ok).error());
    const PaDeviceInfo* info = input_device_info(device);
    if (!info) return util::Err("the device offers no input");
    auto format = pa_format(config.format);
    if (!format)
        return util::Err(std::string("sample format ") + std::string(sample_format_name(config.format)) +
                         " not supported by PortAudio");
    // Created on the heap before opening, so the address given to PortAudio stays valid when
    // ownership moves to the caller.
    auto stream = std::make_unique<Stream>(mutex_, handler, config.format, config.channels);
    if (auto opened = stream->open(static_cast<PaDeviceIndex>(device), *info, config.sample_rate, *format); !opened)
        return util::Err(std::move(opened).error());
    return std::unique_ptr<InputStream>(std::move(stream));
}

}  // namespace glowmere::audio
