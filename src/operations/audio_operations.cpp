/*
 * Starts and stops audio capture and gives access to its levels, gain and AGC setting. The running
 * capture is an optional set of handles behind the services->audio_capture lock: a value means
 * running, and dropping it ends the capture threads. Starting and stopping are coroutines that
 * also tell the render loop which level source to use, and they do not hold that lock across a
 * suspension. The level and gain functions finish within the call and reach the capture's cells
 * through the same handles. Errors of the audio layer come back as AudioFailed with their own
 * text.
 */
#include "operations/audio_operations.hpp"

#include <memory>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "audio/audio_file.hpp"
#include "audio/capture_start.hpp"
#include "audio/log_targets.hpp"
#include "util/log.hpp"

namespace glowmere::operations {
namespace {

using boost::asio::awaitable;
using StartOutcome = util::Result<audio::AudioCaptureHandles>;

// Hands the outcome to the waiting coroutine, once: the slot must still hold the handler, as it is
// dereferenced unchecked, and is empty afterwards.
template <class Handler>
void answer(const std::shared_ptr<std::optional<Handler>>& slot, StartOutcome outcome) {
    Handler handler = std::move(**slot);
    slot->reset();
    // The executor is fetched before the handler is moved into the closure. Posting there makes
    // the coroutine resume on its own executor, not on the thread that calls answer.
    auto executor = boost::asio::get_associated_executor(handler);
    boost::asio::post(executor, [handler = std::move(handler), outcome = std::move(outcome)]() mutable {
        std::move(handler)(std::move(outcome));
    });
}

// The start waits for the system (the permission, the capture thread's
// verdict, up to 5 s), so it runs on a thread of the audio thread owner and
// resumes the caller on its own executor: no pool thread is held meanwhile.
awaitable<StartOutcome> start_off_pool(audio::CaptureEnvironment env, std::optional<std::string> device_name) {
    return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void(StartOutcome)>(
        [](auto handler, audio::CaptureEnvironment env, std::optional<std::string> device_name) {
            using Handler = decltype(handler);
            // The handler can be used only once, but either of two paths may need it, the spawned
            // thread or the failed spawn below, so both share it through this slot.
            auto slot = std::make_shared<std::optional<Handler>>(std::move(handler));
            auto workers = env.workers;
            auto spawned =
                workers->spawn(nullptr, [slot, env = std::move(env), device_name = std::move(device_name)]() mutable {
                    StartOutcome outcome = audio::start_capture_threads(env, std::move(device_name));
                    // The caller keeps the services alive; this thread must not
                    // hold the last reference to its own owner.
                    env = {};
                    answer(slot, std::move(outcome));
                });
            // No thread will answer in this case, so the error is delivered here; otherwise the
            // caller would stay suspended.
            if (!spawned) answer(slot, StartOutcome(util::Err(std::move(spawned).error())));
        },
        boost::asio::use_awaitable, std::move(env), std::move(device_name));
}

}  // namespace

awaitable<OpStatus> start_audio_capture(ServicesHandle services, std::optional<std::string> device_name) {
    {
        // The inner scope releases the lock before the co_await below. That makes this a first
        // check only: a second start can pass it while this one is still waiting.
        auto locked = services->audio_capture->lock();
        if (!locked) co_return op_err(ErrorKind::StatePoisoned);
        if ((*locked)->has_value()) co_return op_err(ErrorKind::AudioRunning);
    }

    audio::CaptureEnvironment env = services->audio;
    auto started = co_await start_off_pool(std::move(env), std::move(device_name));
    if (!started) co_return op_err(ErrorKind::AudioFailed, std::move(started).error());
    // From here on every failure drops the handles, which ends both threads.
    audio::AudioCaptureHandles handles = std::move(started).value();

    if (services->state_poisoned()) co_return op_err(ErrorKind::StatePoisoned);
    // Without a render loop the capture still runs and its handles are stored; only the attaching
    // is left out.
    if (services->render.started()) {
        engine::RenderCommand attach{engine::SetAudioSource{handles.levels()}};
        auto sent = co_await services->render.send_waiting(std::move(attach));
        if (!sent) co_return util::Err(std::move(sent).error());
    }

    auto locked = services->audio_capture->lock();
    if (!locked) co_return op_err(ErrorKind::StatePoisoned);
    // Two overlapping starts: the later one replaces, and so stops, the earlier.
    **locked = std::move(handles);
    co_return op_ok();
}

awaitable<OpStatus> stop_audio_capture(ServicesHandle services) {
    if (services->state_poisoned()) co_return op_err(ErrorKind::StatePoisoned);
    // The render loop is told to let go of the level source before the handles are dropped.
    // Stopping when nothing runs succeeds too, since resetting an empty optional does nothing.
    if (services->render.started()) {
        engine::RenderCommand detach{engine::SetAudioSource{nullptr}};
        (void)co_await services->render.send_waiting(std::move(detach));  // a closed queue holds nothing to detach
    }
    auto locked = services->audio_capture->lock();
    if (!locked) co_return op_err(ErrorKind::StatePoisoned);
    (*locked)->reset();  // signals the stop
    co_return op_ok();
}

OpResult<std::vector<audio::InputDeviceEntry>> list_audio_devices(const Services& services) {
    auto devices = audio::list_input_devices(*services.audio.host);
    if (!devices) return op_err(ErrorKind::AudioFailed, std::move(devices).error());
    return std::move(devices).value();
}

OpResult<std::optional<audio::AudioLevels>> audio_levels(const Services& services) {
    auto locked = services.audio_capture->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    // Not running is an ordinary answer here, an empty optional inside a success; the two setters
    // below return AudioNotRunning instead.
    if (!(*locked)->has_value()) return std::optional<audio::AudioLevels>();
    audio::AudioLevelsCell& cell = *(**locked)->levels();
    // Taken while audio_capture is still locked, so a stop cannot drop the handles during the
    // copy. The cell's poisoned flag is read only once its mutex is held.
    std::lock_guard levels_lock(cell.mutex);
    if (cell.poisoned.load()) return op_err(ErrorKind::StatePoisoned);
    return std::optional<audio::AudioLevels>(cell.levels);
}

OpStatus set_audio_gain(const Services& services, float gain) {
    auto locked = services.audio_capture->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    if (!(*locked)->has_value()) return op_err(ErrorKind::AudioNotRunning);
    if (auto cell = (**locked)->gain()->lock()) {
        **cell = audio::sanitize_manual_gain(gain);
        log::info(audio::kAudioTarget, "Audio gain set: {:.1f}", gain);
    }
    return op_ok();
}

OpStatus set_audio_agc(const Services& services, bool enabled) {
    auto locked = services.audio_capture->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    if (!(*locked)->has_value()) return op_err(ErrorKind::AudioNotRunning);
    if (auto cell = (**locked)->agc()->lock()) {
        **cell = enabled;
        log::info(audio::kAudioTarget, "Audio AGC: {}", enabled ? "enabled" : "disabled");
    }
    return op_ok();
}

OpResult<std::optional<AudioGainInfo>> audio_gain_info(const Services& services) {
    auto locked = services.audio_capture->lock();
    if (!locked) return op_err(ErrorKind::StatePoisoned);
    if (!(*locked)->has_value()) return std::optional<AudioGainInfo>();
    // The three stars go through the result, the lock guard and the optional; the reference may be
    // used only while locked is alive.
    const audio::AudioCaptureHandles& handles = ***locked;
    return std::optional<AudioGainInfo>(
        AudioGainInfo{audio::read_gain(*handles.gain()), audio::read_agc(*handles.agc())});
}

OpResult<std::vector<std::uint8_t>> read_audio_file(const std::filesystem::path& path) {
    auto bytes = audio::read_audio_file(path);
    if (!bytes) return op_err(ErrorKind::AudioFailed, std::move(bytes).error());
    return std::move(bytes).value();
}

}  // namespace glowmere::operations
