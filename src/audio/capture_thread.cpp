/*
 * Finds the device, settles its configuration, then opens and starts the stream; the first step
 * that fails sends its error text and ends the thread. On success the sample rate is sent instead,
 * and the thread stays only to own the stream and poll it. Blocks travel separately, from the
 * stream's callback through CaptureIntake into the sample buffer.
 */
#include "audio/capture_thread.hpp"

#include <algorithm>
#include <array>
#include <thread>

#include "audio/log_targets.hpp"
#include "util/log.hpp"

namespace glowmere::audio {

util::Result<DeviceId> find_input_device(AudioHost& host, const std::optional<std::string>& name) {
    if (!name) {
        if (auto device = host.default_input_device()) return *device;
        return util::Err("Kein Standard-Eingabegeraet gefunden");
    }
    auto devices = host.input_devices();
    if (!devices) return util::Err("Eingabegeraete auflisten fehlgeschlagen: " + devices.error());
    for (DeviceId device : *devices) {
        auto device_name = host.device_name(device);
        // A device whose name cannot be read never matches, and among equal names the first in the
        // host's order wins.
        if (device_name && *device_name == *name) return device;
    }
    return util::Err("Audio-Geraet '" + *name + "' nicht gefunden");
}

util::Result<StreamConfig> choose_stream_config(AudioHost& host, DeviceId device, const std::string& device_label) {
    auto defaults = host.default_input_config(device);
    if (!defaults) return util::Err("Audio-Konfiguration fehlgeschlagen: " + defaults.error());
    const StreamConfig& def = *defaults;
    if (is_capturable(def.format)) return def;

    log::warn(kAudioTarget, "Default format {} not supported, searching alternative", sample_format_name(def.format));
    auto ranges = host.supported_input_configs(device);
    // A failed query counts as an empty list and so ends in the same error as a device without a
    // usable format.
    const std::vector<ConfigRange> none;
    const std::vector<ConfigRange>& list = ranges ? *ranges : none;
    constexpr std::array kSearchOrder = {SampleFormat::F32, SampleFormat::I32, SampleFormat::I16, SampleFormat::U16,
                                         SampleFormat::F64};
    // Formats form the outer loop, so their order decides, not the order of the device's ranges.
    // Only the first range of a format is considered.
    for (SampleFormat format : kSearchOrder) {
        auto hit = std::find_if(list.begin(), list.end(), [&](const ConfigRange& r) { return r.format == format; });
        if (hit == list.end()) continue;
        // Lowest rate first, so a range with its bounds swapped cannot trap us.
        const std::uint32_t rate = std::max(hit->min_sample_rate, std::min(def.sample_rate, hit->max_sample_rate));
        return StreamConfig{hit->channels, rate, format};
    }
    return util::Err("Kein unterstuetztes Audio-Format auf '" + device_label + "' verfuegbar (default war " +
                     std::string(sample_format_name(def.format)) + ")");
}

void CaptureIntake::on_block(const SampleBlock& block) noexcept {
    // Losing a block is preferred to making the audio callback wait for the flag's lock.
    if (stop_requested_or_busy(*stop_flag_)) return;
    intake_block(*samples_, block);
}

void CaptureIntake::on_error(std::string_view description) {
    log::error(kAudioTarget, "Audio stream error: {}", description);
}

void run_audio_capture_thread(AudioHost& host, CaptureInputs inputs, StartupSender startup) {
    auto device = find_input_device(host, inputs.device_name);
    if (!device) {
        startup.send(util::Err(std::move(device).error()));
        return;
    }
    // The label only appears in log lines and error texts, so an unreadable name does not stop the
    // capture.
    const std::string label = host.device_name(*device).value_or("Unbekannt");
    log::info(kAudioTarget, "Audio capture started on: {}", label);

    auto config = choose_stream_config(host, *device, label);
    if (!config) {
        startup.send(util::Err(std::move(config).error()));
        return;
    }
    log::info(kAudioTarget, "Audio format: {} Hz, {} channels, {}", config->sample_rate, config->channels,
              sample_format_name(config->format));

    // Must be declared before the stream: the stream's callback refers to it, and locals are
    // destroyed in reverse order, on the early returns too.
    CaptureIntake intake(inputs.samples, inputs.stop_flag);
    auto stream = host.build_input_stream(*device, *config, intake);
    if (!stream) {
        startup.send(util::Err("Audio-Stream erstellen fehlgeschlagen: " + stream.error()));
        return;
    }
    if (auto started = (*stream)->start(); !started) {
        startup.send(util::Err("Audio-Stream starten fehlgeschlagen: " + started.error()));
        return;
    }
    log::info(kAudioTarget,
              "Audio stream started successfully (dev mode: check terminal/IDE microphone permissions if no signal "
              "arrives)");
    // A starter that stopped listening has set the stop flag already.
    startup.send(static_cast<float>(config->sample_rate));

    while (true) {
        std::this_thread::sleep_for(kCapturePollPeriod);
        // Checked before the poll, so a requested stop is not followed by a stream error report. A
        // stop is noticed after about 100 ms at the latest, plus the time of a running poll.
        if (stop_requested(*inputs.stop_flag)) break;
        (*stream)->poll();
    }
    // Closes the device while the intake still exists, and before the log says that the thread has
    // ended.
    stream->reset();
    log::info(kAudioTarget, "Audio stream thread ended");
}

}  // namespace glowmere::audio
