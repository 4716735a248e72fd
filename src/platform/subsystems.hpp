#pragma once

// The application's running parts that must be ended in order: the render
// loop, the task pool, and every server, capture or responder thread added
// later. Each registers when it has started, with what ends it; the
// application stops them all, the last started first, before it returns from
// main. Nothing is left detached.
//
//     auto thread = std::make_shared<std::thread>(...);
//     if (!subsystems.add("osc-server", [thread, socket] { socket->close(); thread->join(); })) {
//         socket->close(); thread->join();   // the application is already stopping
//     }

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace glowmere::platform {

class Subsystems {
public:
    // Must make the subsystem end and wait for it (join its threads). Runs
    // once, on the thread that stops the application.
    using Stop = std::function<void()>;
    using Id = std::uint64_t;

    Subsystems() = default;
    Subsystems(const Subsystems&) = delete;
    Subsystems& operator=(const Subsystems&) = delete;
    ~Subsystems();  // stops what is still registered

    // Registers a started subsystem. None once stopping has begun: the caller
    // still owns what it started and must end it itself.
    std::optional<Id> add(std::string name, Stop stop);

    // For a subsystem its owner ended early: it is not stopped again.
    // False when `id` is unknown (already stopped or removed).
    bool remove(Id id);

    // Stops every registered subsystem, the last added first, and refuses
    // later registrations. Safe to call more than once.
    void stop_all();

    // Names of the registered subsystems in start order.
    std::vector<std::string> names() const;

private:
    struct Entry {
        Id id;
        std::string name;
        Stop stop;
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    Id next_id_ = 1;
    bool stopping_ = false;
};

}  // namespace glowmere::platform
