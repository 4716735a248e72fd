/*
 * Wraps every thread body so that a shared done flag is raised as its last step, and keeps thread,
 * done flag and stop flag together in a list guarded by one mutex. A later spawn uses the done
 * flag to join ended threads without waiting for running ones. Shutdown takes the list out under
 * the lock, then signals and joins without holding it.
 */
#include "audio/audio_workers.hpp"

#include <system_error>

#include "audio/log_targets.hpp"
#include "util/log.hpp"

namespace glowmere::audio {

util::Status AudioWorkers::spawn(SharedStopFlag stop_flag, std::function<void()> body) {
    std::lock_guard lock(mutex_);
    if (shut_down_) return util::Err("Audio-Threads werden beendet");
    reap_finished_locked();
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread thread([body = std::move(body), done] {
            try {
                body();
            } catch (const std::exception& e) {
                log::error(kAudioTarget, "Audio thread failed: {}", e.what());
            }
            done->store(true);
        });
        workers_.push_back(Worker{std::move(stop_flag), std::move(done), std::move(thread)});
    } catch (const std::system_error& e) {
        return util::Err(std::string("Audio-Thread konnte nicht gestartet werden: ") + e.what());
    }
    return util::Ok();
}

void AudioWorkers::shutdown() {
    // A spawn that got the mutex earlier has its thread in this list, a later one sees shut_down_
    // and fails. A second shutdown finds the list empty.
    std::list<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        shut_down_ = true;
        workers.swap(workers_);
    }
    // All flags are set before the first join, so the threads wind down side by side. Threads
    // sharing one flag cause a single signal, because the second finds it already set.
    for (auto& w : workers)
        if (w.stop_flag && !w.done->load() && !stop_requested(*w.stop_flag)) signal_audio_stop(*w.stop_flag);
    for (auto& w : workers) {
        if (!w.thread.joinable()) continue;
        // The last owner may be released on one of these threads; it cannot
        // wait for itself, and it is past its body already.
        if (w.thread.get_id() == std::this_thread::get_id()) w.thread.detach();
        else w.thread.join();
    }
}

std::size_t AudioWorkers::unjoined() {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

void AudioWorkers::reap_finished_locked() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done->load()) {
            // Waits only for the few steps left after the done flag was stored.
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace glowmere::audio
