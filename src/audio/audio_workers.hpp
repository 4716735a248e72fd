#pragma once

// Owner of the audio threads (capture and analysis). Each thread comes with
// the stop flag that ends it; shutting down signals every flag and joins every
// thread, so nothing outlives the application. Finished threads are joined
// whenever a new one starts.

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "audio/capture_cells.hpp"
#include "util/result.hpp"

namespace glowmere::audio {

class AudioWorkers {
public:
    AudioWorkers() = default;
    AudioWorkers(const AudioWorkers&) = delete;
    AudioWorkers& operator=(const AudioWorkers&) = delete;
    ~AudioWorkers() { shutdown(); }

    // Runs `body` on a new thread. Fails when shut down or when the system
    // refuses a thread.
    util::Status spawn(SharedStopFlag stop_flag, std::function<void()> body);

    // Signals every stop flag and joins every thread; later spawns fail.
    void shutdown();

    // Threads started and not yet joined (finished ones included).
    std::size_t unjoined();

private:
    struct Worker {
        SharedStopFlag stop_flag;
        std::shared_ptr<std::atomic<bool>> done;
        std::thread thread;
    };
    void reap_finished_locked();

    std::mutex mutex_;
    std::list<Worker> workers_;
    bool shut_down_ = false;
};

}  // namespace glowmere::audio
